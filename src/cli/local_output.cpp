#include "cli/local_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ncferry::cli {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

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

bool LocalOutput::Open(const std::string& path, std::string& error) {
    buffer_.reserve(kBufferSize);
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        path_ = "stdout";
        return true;
    }
    path_ = path;
    std::string tmpl = path + ".ncferry-XXXXXX";
    const int fd = signals_.MakeTemporary(tmpl);
    if (fd < 0) {
        error = Reason(path);
        return false;
    }
    fd_ = fd;
    ownsFd_ = true;
    tempPath_ = tmpl;
    // The new file gets the mode the old one had, or what the user's umask allows.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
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
            error = Reason(path_);
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool LocalOutput::Write(std::span<const std::uint8_t> data, std::string& error) {
    if (buffer_.size() + data.size() > kBufferSize && !Flush(error)) return false;
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return true;
}

bool LocalOutput::Commit(std::string& error) {
    if (!Flush(error)) return false;
    if (!ownsFd_) return true;
    const int fd = fd_;
    fd_ = -1;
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
