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

std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

}  // namespace

LocalOutput::~LocalOutput() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        signals_.ForgetTemporary(tempPath_);
    }
}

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

bool LocalOutput::Open(const std::string& path, bool force, std::string& error) {
    buffer_.reserve(kLocalOutputBuffer);
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        path_ = "stdout";
        toStdout_ = true;
        return true;
    }
    path_ = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::stat(path_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = path + ": is a directory";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // /dev/null stays /dev/null, a FIFO gets the data.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            error = Reason(path);
            return false;
        }
        ownsFd_ = true;
        direct_ = true;
        return true;
    }
    if (exists && !force && !PermitsWriting(existing)) {
        error = path + ": its permissions do not allow writing it (--force replaces it anyway)";
        return false;
    }
    std::string tmpl = path_ + ".ncferry-XXXXXX";
    const int fd = signals_.MakeTemporary(tmpl);
    if (fd < 0) {
        error = Reason(path);
        return false;
    }
    fd_ = fd;
    ownsFd_ = true;
    tempPath_ = tmpl;
    // The new file gets the mode (and, where allowed, the owner) the old one had, or what the
    // user's umask allows.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        [[maybe_unused]] const int owned = ::fchown(fd_, existing.st_uid, existing.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
}

bool LocalOutput::Flush(std::string& error) {
    std::size_t at = 0;
    while (at < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            brokenPipe_ = n < 0 && errno == EPIPE;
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
        if (::close(fd) != 0) {
            error = Reason(path_);
            return false;
        }
        return true;
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        error = Reason(path_);
        return false;
    }
    if (!signals_.CommitTemporary(tempPath_, path_)) {
        error = Reason(path_);
        return false;
    }
    tempPath_.clear();
    return true;
}

}  // namespace ncferry::cli
