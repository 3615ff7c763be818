#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "protocol/comm_port.h"
#include "protocol/lock_file.h"
#include "protocol/nc_lock.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::protocol {

namespace {

// Byte-range locks on Windows are mandatory: a lock over the holder's text would keep the
// programs that find the NC busy from reading who holds it. The lock takes one byte at 4 GiB,
// far past any text; a lock past the end of a file is allowed.
constexpr DWORD kLockOffsetHigh = 1;

OVERLAPPED At(DWORD offsetHigh) {
    OVERLAPPED at{};
    at.OffsetHigh = offsetHigh;
    return at;
}

std::string Environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? platform::Narrow(value) : std::string();
}

// Why `path` cannot hold lock files (made if missing); empty when it can.
std::string FolderProblem(const std::string& path) {
    const std::wstring wide = platform::Widen(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return platform::SystemMessage(::GetLastError());
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return platform::SystemMessage(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "not a folder";
    return {};
}

}  // namespace

std::string SerialLockKey(const std::string& devicePath) {
    std::string name = WindowsPortName(devicePath);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return "serial-" + name;
}

std::string FindLockFolder(std::string& why) {
    if (const std::string dir = Environment(L"NCFERRY_LOCK_DIR"); !dir.empty()) {
        if (std::string problem = FolderProblem(dir); !problem.empty()) {
            why = "no folder for the NC's lock: NCFERRY_LOCK_DIR=" + dir + ": " + problem;
            return {};
        }
        return dir;
    }
    // The user's own: Windows has no folder every user may write to by default.
    const std::string local = Environment(L"LOCALAPPDATA");
    const std::string dir = local + "\\ncferry\\locks";
    if (!local.empty() && FolderProblem(local + "\\ncferry").empty() && FolderProblem(dir).empty()) {
        return dir;
    }
    why = "no folder for the NC's lock (%LOCALAPPDATA%; %NCFERRY_LOCK_DIR% names one)";
    return {};
}

char LockPathSeparator() { return '\\'; }

std::uint64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool LockFile::Open(const std::string& path, std::string& error) {
    Close();
    const std::wstring widePath = platform::Widen(path);
    bool writable = true;
    UniqueFd fd(::_wopen(widePath.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE));
    if (!fd.Valid() && errno == EACCES) {
        fd.Reset(::_wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));  // read-only
        writable = false;
    }
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return false;
    }
    const HANDLE h = HandleOf(fd.Get());
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "not a lock file";
        return false;
    }
    fd_ = std::move(fd);
    ours_ = writable && info.nNumberOfLinks == 1;
    return true;
}

LockFile::Try LockFile::TryLock(std::string& error) {
    OVERLAPPED region = At(kLockOffsetHigh);
    if (::LockFileEx(HandleOf(fd_.Get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &region)) {
        locked_ = true;
        return Try::Locked;
    }
    const DWORD err = ::GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Try::Busy;
    error = platform::SystemMessage(err);
    return Try::Failed;
}

std::string LockFile::ReadOwner() const {
    char text[256] = {};
    DWORD n = 0;
    OVERLAPPED start = At(0);
    if (!::ReadFile(HandleOf(fd_.Get()), text, sizeof text - 1, &n, &start)) return {};
    return std::string(text, n);
}

void LockFile::WriteOwner(const std::string& text) {
    if (!ours_ || ::_chsize_s(fd_.Get(), 0) != 0) return;
    DWORD n = 0;
    OVERLAPPED start = At(0);
    ::WriteFile(HandleOf(fd_.Get()), text.data(), static_cast<DWORD>(text.size()), &n, &start);
}

void LockFile::Close() {
    if (!fd_.Valid()) return;
    if (locked_) {
        // The text goes before the lock, so nobody reads a stale owner from a free lock.
        if (ours_) ::_chsize_s(fd_.Get(), 0);
        OVERLAPPED region = At(kLockOffsetHigh);
        ::UnlockFileEx(HandleOf(fd_.Get()), 0, 1, 0, &region);
    }
    fd_.Reset();
    ours_ = locked_ = false;
}

}  // namespace ncferry::protocol
