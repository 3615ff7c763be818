#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "protocol/comm_port.h"
#include "protocol/nc_lock.h"
#include "protocol/windows_text.h"

namespace ncferry::protocol {

namespace {

constexpr int kPollMs = 20;

// Byte-range locks on Windows are mandatory: a lock over the holder's text would keep the
// programs that find the NC busy from reading who holds it. The lock takes one byte at 4 GiB,
// far past any text; a lock past the end of a file is allowed.
constexpr DWORD kLockOffsetHigh = 1;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED At(DWORD offsetHigh) {
    OVERLAPPED at{};
    at.OffsetHigh = offsetHigh;
    return at;
}

bool TryLock(HANDLE h) {
    OVERLAPPED region = At(kLockOffsetHigh);
    return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                        &region) != 0;
}

std::string Environment(const wchar_t* name) {
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? platform::Narrow(value) : std::string();
}

// A folder we may create lock files in: made if missing, and a real folder.
bool UsableFolder(const std::string& path) {
    const std::wstring wide = platform::Widen(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ReadOwner(HANDLE h) {
    char text[256] = {};
    DWORD n = 0;
    OVERLAPPED start = At(0);
    if (!::ReadFile(h, text, sizeof text - 1, &n, &start) || n == 0) return {};
    std::string owner(text, n);
    while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\0')) owner.pop_back();
    return owner;
}

}  // namespace

std::string SerialLockKey(const std::string& devicePath) {
    std::string name = WindowsPortName(devicePath);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return "serial-" + name;
}

std::string LockFolder() {
    if (const std::string dir = Environment(L"NCFERRY_LOCK_DIR"); !dir.empty()) {
        return UsableFolder(dir) ? dir : std::string();
    }
    // The user's own: Windows has no folder every user may write to by default.
    const std::string local = Environment(L"LOCALAPPDATA");
    if (local.empty()) return {};
    const std::string dir = local + "\\ncferry\\locks";
    if (UsableFolder(local + "\\ncferry") && UsableFolder(dir)) return dir;
    return {};
}

bool NcLock::Acquire(const std::string& key, const std::string& holder, std::int64_t waitMs,
                     const std::function<bool()>& cancelled) {
    Release();
    busy_ = false;
    refusal_.clear();
    const std::string folder = LockFolder();
    if (folder.empty()) {
        refusal_ = "no folder for the NC's lock (%NCFERRY_LOCK_DIR% or %LOCALAPPDATA%)";
        return false;
    }
    const std::string path = folder + "\\" + LockFileName(key);
    const std::wstring widePath = platform::Widen(path);
    bool writable = true;
    int fd = ::_wopen(widePath.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EACCES) {
        fd = ::_wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);  // read-only file
        writable = false;
    }
    if (fd < 0) {
        refusal_ = path + ": " + std::strerror(errno);
        return false;
    }
    const HANDLE h = HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        refusal_ = path + ": not a lock file";
        ::_close(fd);
        return false;
    }
    // Only a plain file with no other name is written: anything else may have been put there
    // to be overwritten.
    const bool ours = writable && info.nNumberOfLinks == 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!TryLock(h)) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) {
            refusal_ = path + ": " + platform::SystemMessage(err);
            ::_close(fd);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline || (cancelled && cancelled())) {
            const std::string owner = ReadOwner(h);
            busy_ = true;
            refusal_ = "NC busy: held by " + (owner.empty() ? std::string("another program") : owner);
            ::_close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const std::string owner =
        "process " + std::to_string(::GetCurrentProcessId()) + " (" + holder + ")\n";
    if (ours && ::_chsize_s(fd, 0) == 0) {
        DWORD n = 0;
        OVERLAPPED start = At(0);
        ::WriteFile(h, owner.data(), static_cast<DWORD>(owner.size()), &n, &start);
    }
    fd_ = fd;
    ours_ = ours;
    return true;
}

void NcLock::Release() {
    if (fd_ < 0) return;
    // The text goes before the lock, so nobody reads a stale owner from a free lock.
    if (ours_) ::_chsize_s(fd_, 0);
    OVERLAPPED region = At(kLockOffsetHigh);
    ::UnlockFileEx(HandleOf(fd_), 0, 1, 0, &region);
    ::_close(fd_);
    fd_ = -1;
}

}  // namespace ncferry::protocol
