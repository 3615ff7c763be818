#include "cli/local_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>

namespace ncferry::cli {

namespace {

// The file a path names once its symbolic links are followed; a dangling link names the file
// it would create.
std::string FollowLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(static_cast<std::size_t>(n));
        if (target.front() != '/') {
            const auto slash = path.find_last_of('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    return path;
}

// Whether the permission bits let this user write the file, without the override root has.
bool PermitsWriting(const struct stat& st) {
    const uid_t uid = ::geteuid();
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == ::getegid();
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n && !inGroup; ++i) inGroup = groups[i] == st.st_gid;
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

}  // namespace

int LocalOutput::StdoutFd() { return STDOUT_FILENO; }

LocalOutput::Target LocalOutput::LookAt(const std::string& path) {
    Target target;
    target.path = FollowLinks(path);
    struct stat st {};
    target.exists = ::stat(target.path.c_str(), &st) == 0;
    if (!target.exists) return target;
    target.directory = S_ISDIR(st.st_mode);
    target.device = !target.directory && !S_ISREG(st.st_mode);
    target.writable = PermitsWriting(st);
    target.mode = st.st_mode & 07777;
    target.owner = st.st_uid;
    target.group = st.st_gid;
    return target;
}

int LocalOutput::OpenDevice(const std::string& path, bool& plainFile) {
    plainFile = false;
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

// The new file gets the mode (and, where allowed, the owner) the old one had, or what the
// user's umask allows.
void LocalOutput::KeepOnNew(int fd, const Target& target) {
    mode_t mode = 0;
    if (target.exists) {
        mode = static_cast<mode_t>(target.mode);
        [[maybe_unused]] const int owned = ::fchown(fd, target.owner, target.group);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
}

void LocalOutput::KeepBeforeRename(const std::string&, const Target&) {}

long LocalOutput::WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool LocalOutput::PipeGone() { return errno == EPIPE; }

bool LocalOutput::Sync(int fd, std::string& why) {
    if (::fsync(fd) == 0) return true;
    why = std::strerror(errno);
    return false;
}

std::string LocalOutput::RenameFailure() { return std::strerror(errno); }

}  // namespace ncferry::cli
