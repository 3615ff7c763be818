// A descriptor of the C runtime that closes itself: a POSIX descriptor, or on Windows one of
// _wopen's. Close() is for where a failing close means lost data (a file just written).
#pragma once

#include <utility>

namespace ncferry {

// close() or _close(), whichever the platform has (unique_fd_posix.cpp, unique_fd_windows.cpp).
int CloseDescriptor(int fd);

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) CloseDescriptor(fd_);
        fd_ = fd;
    }
    // Closes now; false, with errno, when the close failed.
    bool Close() { return fd_ < 0 || CloseDescriptor(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_ = -1;
};

}  // namespace ncferry
