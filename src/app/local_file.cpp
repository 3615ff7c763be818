/*
 * Replaces a file's contents in place through raw POSIX calls, so a write that fails midway leaves
 * the file truncated or partial.
 */
#include "app/local_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ncferry::app {

LocalWrite WriteLocalFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return LocalWrite::CannotCreate;
    bool ok = true;
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        // A short write just moves `put` on; a return of 0 counts as failure, since retrying it
        // could loop forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    // A failed close can mean the data never reached the disk.
    if (::close(fd) != 0 && errno != EINTR) ok = false;
    return ok ? LocalWrite::Written : LocalWrite::WriteFailed;
}

}  // namespace ncferry::app
