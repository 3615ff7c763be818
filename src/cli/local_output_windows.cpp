#include "cli/local_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::cli {

namespace {

using platform::Narrow;
using platform::SystemMessage;
using platform::Widen;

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

Existing LookAtPath(const std::wstring& path) {
    Existing found;
    const UniqueHandle opened(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const HANDLE handle = opened.Get();
    if (!opened.Valid()) {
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
    return found;
}

}  // namespace

int LocalOutput::StdoutFd() {
    // The file's bytes as they are: text mode would add a carriage return to each line.
    ::_setmode(1, _O_BINARY);
    return 1;
}

LocalOutput::Target LocalOutput::LookAt(const std::string& path) {
    const Existing existing = LookAtPath(Widen(path));
    Target target;
    target.exists = existing.exists;
    target.device = existing.exists && !existing.disk;
    target.directory = (existing.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    target.writable = (existing.attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // A link's target is replaced, not the link.
    target.path = existing.finalPath.empty() ? path : existing.finalPath;
    target.attributes =
        existing.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return target;
}

int LocalOutput::OpenDevice(const std::string& path, bool& plainFile) {
    plainFile = false;
    // NUL stays NUL, a pipe or a serial port gets the data.
    UniqueFd fd(::_wopen(Widen(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT));
    if (!fd.Valid()) return -1;
    plainFile = ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd.Get()))) == FILE_TYPE_DISK;
    return plainFile ? -1 : fd.Release();
}

void LocalOutput::KeepOnNew(int, const Target&) {}

// The new file keeps what the old one was marked as; a read-only source still moves.
void LocalOutput::KeepBeforeRename(const std::string& temporary, const Target& target) {
    if (target.attributes != 0) ::SetFileAttributesW(Widen(temporary).c_str(), target.attributes);
}

long LocalOutput::WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool LocalOutput::PipeGone() {
    const DWORD failure = ::GetLastError();
    return errno == EPIPE || failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA;
}

bool LocalOutput::Sync(int fd, std::string& why) {
    if (::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)))) return true;
    why = SystemMessage(::GetLastError());
    return false;
}

std::string LocalOutput::RenameFailure() { return SystemMessage(::GetLastError()); }

}  // namespace ncferry::cli
