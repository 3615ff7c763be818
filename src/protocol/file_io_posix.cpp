/*
 * Single POSIX transfers, restarted when a signal interrupts them, with a failure's code left in
 * errno.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/file_io.h"

namespace ncferry::platform {

int LastFileError() {
    // Later library calls may change errno, so this must be asked right after the failure.
    return errno;
}

std::string FileErrorText(int code) {
    return std::strerror(code);
}

long WriteSome(int fd, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && size > 0) {
            errno = EIO;  // a write that takes nothing would be waited on for ever
            return -1;
        }
        return static_cast<long>(n);
    }
}

long ReadSome(int fd, void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        // EINTR means nothing was read yet, so repeating the call loses no bytes.
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace ncferry::platform
