#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "protocol/lock_file.h"
#include "protocol/nc_lock.h"

namespace ncferry::protocol {

namespace {

// Why `path` cannot hold lock files (made if missing, with `mode`); empty when it can.
std::string FolderProblem(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode);  // past the umask: others must use it too
    } else if (errno != EEXIST) {
        return std::strerror(errno);
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

std::string SerialLockKey(const std::string& devicePath) {
    char resolved[PATH_MAX];
    if (::realpath(devicePath.c_str(), resolved) != nullptr) return std::string("serial-") + resolved;
    return "serial-" + devicePath;
}

std::string FindLockFolder(std::string& why) {
    if (const char* dir = std::getenv("NCFERRY_LOCK_DIR"); dir && *dir) {
        if (std::string problem = FolderProblem(dir, 0700); !problem.empty()) {
            why = "no folder for the NC's lock: NCFERRY_LOCK_DIR=" + std::string(dir) + ": " + problem;
            return {};
        }
        return dir;
    }
    // Shared by every user of the machine, so two users cannot share an NC by accident.
    if (FolderProblem("/run/lock/ncferry", 01777).empty()) return "/run/lock/ncferry";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string dir = std::string(runtime) + "/ncferry";
        if (FolderProblem(dir, 0700).empty()) return dir;
    }
    why = "no folder for the NC's lock (/run/lock or $XDG_RUNTIME_DIR; NCFERRY_LOCK_DIR names one)";
    return {};
}

char LockPathSeparator() { return '/'; }

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool LockFile::Open(const std::string& path, std::string& error) {
    Close();
    // Never through a link another user planted in the shared folder.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.Valid() && (errno == EACCES || errno == EPERM)) {
        fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));  // another user's file
    }
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a lock file";
        return false;
    }
    fd_ = std::move(fd);
    ours_ = st.st_nlink == 1 && st.st_uid == ::geteuid();
    if (ours_) ::fchmod(fd_.Get(), 0666);  // another user's program must take it too
    return true;
}

LockFile::Try LockFile::TryLock(std::string& error) {
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return Try::Locked;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) return Try::Busy;
    error = std::strerror(errno);
    return Try::Failed;
}

std::string LockFile::ReadOwner() const {
    char text[256] = {};
    const ssize_t n = ::pread(fd_.Get(), text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

void LockFile::WriteOwner(const std::string& text) {
    if (ours_ && ::ftruncate(fd_.Get(), 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_.Get(), text.data(), text.size(), 0);
    }
}

void LockFile::Close() {
    if (!fd_.Valid()) return;
    if (locked_) {
        // The text goes before the lock, so nobody reads a stale owner from a free lock.
        if (ours_) {
            [[maybe_unused]] const int t = ::ftruncate(fd_.Get(), 0);
        }
        ::flock(fd_.Get(), LOCK_UN);
    }
    fd_.Reset();
    ours_ = locked_ = false;
}

}  // namespace ncferry::protocol
