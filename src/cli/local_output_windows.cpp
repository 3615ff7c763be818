#include "cli/local_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protocol/windows_text.h"

namespace ncferry::cli {

namespace {

using platform::Narrow;
using platform::SystemMessage;
using platform::Widen;

std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

std::string SystemReason(const std::string& path, DWORD code) {
    return path + ": " + SystemMessage(code);
}

// What is there at the path before anything is written.
struct Existing {
    bool exists = false;
    bool disk = true;  // false: a device (NUL, CON, COM1) or a pipe, written directly
    DWORD attributes = 0;
    std::string finalPath;  // the file a symbolic link or junction leads to
};

// The path the system resolved a handle to, without the \\?\ it puts before it.
std::string FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
        path.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return Narrow(L"\\\\" + path.substr(8));
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 6 && path[5] == L':') {
        return Narrow(path.substr(4));
    }
    return Narrow(path);
}

Existing LookAt(const std::wstring& path) {
    Existing found;
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        // Devices such as CON open only for reading or writing; anything else that is there
        // but cannot be looked at is tried as a device, and the open tells.
        found.exists = failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND;
        found.disk = !found.exists;
        return found;
    }
    found.exists = true;
    found.disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    if (found.disk && ::GetFileInformationByHandle(handle, &info)) {
        found.attributes = info.dwFileAttributes;
        if (found.attributes & FILE_ATTRIBUTE_REPARSE_POINT) found.finalPath = FinalPathOf(handle);
    }
    ::CloseHandle(handle);
    return found;
}

bool IsPipeGone() {
    const DWORD failure = ::GetLastError();
    return errno == EPIPE || failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA;
}

}  // namespace

LocalOutput::~LocalOutput() {
    if (ownsFd_ && fd_ >= 0) ::_close(fd_);
    if (!tempPath_.empty()) {
        ::_wunlink(Widen(tempPath_).c_str());
        signals_.ForgetTemporary(tempPath_);
    }
}

bool LocalOutput::Open(const std::string& path, bool force, std::string& error) {
    buffer_.reserve(kLocalOutputBuffer);
    if (path == "-") {
        fd_ = 1;
        // The file's bytes as they are: text mode would add a carriage return to each line.
        ::_setmode(fd_, _O_BINARY);
        path_ = "stdout";
        toStdout_ = true;
        return true;
    }
    path_ = path;
    const Existing existing = LookAt(Widen(path));
    if (existing.exists && !existing.disk) {
        // NUL stays NUL, a pipe or a serial port gets the data.
        fd_ = ::_wopen(Widen(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (fd_ < 0) {
            error = Reason(path);
            return false;
        }
        ownsFd_ = true;
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            direct_ = true;
            return true;
        }
        // A file after all (it could not be looked at, yet opens): the safe way below.
        ::_close(fd_);
        fd_ = -1;
        ownsFd_ = false;
    }
    if (existing.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = path + ": is a directory";
        return false;
    }
    // A link's target is replaced, not the link.
    if (!existing.finalPath.empty()) path_ = existing.finalPath;
    if (existing.exists && !force && (existing.attributes & FILE_ATTRIBUTE_READONLY)) {
        error = path + ": its permissions do not allow writing it (--force replaces it anyway)";
        return false;
    }
    keepAttributes_ = existing.attributes &
                      (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    std::string tmpl = path_ + ".ncferry-XXXXXX";
    const int fd = signals_.MakeTemporary(tmpl);
    if (fd < 0) {
        error = Reason(path);
        return false;
    }
    fd_ = fd;
    ownsFd_ = true;
    tempPath_ = tmpl;
    return true;
}

bool LocalOutput::Flush(std::string& error) {
    std::size_t at = 0;
    while (at < buffer_.size()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(buffer_.size() - at, 1u << 30));
        const int n = ::_write(fd_, buffer_.data() + at, chunk);
        if (n <= 0) {
            brokenPipe_ = n < 0 && IsPipeGone();
            error = Reason(path_);
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool LocalOutput::Commit(std::string& error) {
    if (!Flush(error)) return false;
    if (!ownsFd_) return true;
    const int fd = fd_;
    fd_ = -1;
    if (direct_) {
        if (::_close(fd) != 0) {
            error = Reason(path_);
            return false;
        }
        return true;
    }
    const bool synced = ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0;
    const DWORD syncFailure = synced ? 0 : ::GetLastError();
    if (::_close(fd) != 0) {
        error = Reason(path_);
        return false;
    }
    if (!synced) {
        error = SystemReason(path_, syncFailure);
        return false;
    }
    // The new file keeps what the old one was marked as; a read-only source still moves.
    if (keepAttributes_ != 0) {
        ::SetFileAttributesW(Widen(tempPath_).c_str(), keepAttributes_);
    }
    if (!signals_.CommitTemporary(tempPath_, path_)) {
        error = SystemReason(path_, ::GetLastError());
        return false;
    }
    tempPath_.clear();
    return true;
}

}  // namespace ncferry::cli
