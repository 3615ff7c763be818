#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "protocol/nc_lock.h"

namespace ncferry::protocol {

namespace {

constexpr int kPollMs = 20;

// A folder we may create lock files in: made if missing (`mode`), and a real folder.
bool UsableFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode);  // past the umask: others must use it too
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string ReadOwner(int fd) {
    char text[256] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    std::string owner(text, static_cast<std::size_t>(n));
    while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\0')) owner.pop_back();
    return owner;
}

}  // namespace

std::string SerialLockKey(const std::string& devicePath) {
    char resolved[PATH_MAX];
    if (::realpath(devicePath.c_str(), resolved) != nullptr) return std::string("serial-") + resolved;
    return "serial-" + devicePath;
}

std::string LockFolder() {
    if (const char* dir = std::getenv("NCFERRY_LOCK_DIR"); dir && *dir) {
        return UsableFolder(dir, 0700) ? dir : std::string();
    }
    // Shared by every user of the machine, so two users cannot share an NC by accident.
    if (UsableFolder("/run/lock/ncferry", 01777)) return "/run/lock/ncferry";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string dir = std::string(runtime) + "/ncferry";
        if (UsableFolder(dir, 0700)) return dir;
    }
    return {};
}

bool NcLock::Acquire(const std::string& key, const std::string& holder, std::int64_t waitMs,
                     const std::function<bool()>& cancelled) {
    Release();
    busy_ = false;
    refusal_.clear();
    const std::string folder = LockFolder();
    if (folder.empty()) {
        refusal_ = "no folder for the NC's lock (/run/lock or $XDG_RUNTIME_DIR)";
        return false;
    }
    const std::string path = folder + "/" + LockFileName(key);
    // Never through a link another user planted in the shared folder.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another user's file
    }
    if (fd < 0) {
        refusal_ = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal_ = path + ": not a lock file";
        ::close(fd);
        return false;
    }
    // Only a plain file of this user's, with no other name, is written: in a folder every
    // user may write to, anything else may have been planted there to be overwritten.
    const bool ours = st.st_nlink == 1 && st.st_uid == ::geteuid();
    if (ours) ::fchmod(fd, 0666);  // another user's program must take it too
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            refusal_ = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline || (cancelled && cancelled())) {
            const std::string owner = ReadOwner(fd);
            busy_ = true;
            refusal_ = "NC busy: held by " + (owner.empty() ? std::string("another program") : owner);
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const std::string owner = "process " + std::to_string(::getpid()) + " (" + holder + ")\n";
    if (ours && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, owner.data(), owner.size(), 0);
    }
    fd_ = fd;
    ours_ = ours;
    return true;
}

void NcLock::Release() {
    if (fd_ < 0) return;
    // The text goes before the lock, so nobody reads a stale owner from a free lock.
    if (ours_) {
        [[maybe_unused]] const int t = ::ftruncate(fd_, 0);
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace ncferry::protocol
