/*
 * Backs the local file calls with POSIX descriptors; open's own -1 on failure is already the value
 * the interface asks for.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/local_file.h"

namespace ncferry::app {

std::intptr_t CreateLocalFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::ptrdiff_t WriteLocalBytes(std::intptr_t file, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(static_cast<int>(file), data, size);
        // A signal came before any byte was written, so the same write is repeated.
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : n;
    }
}

bool CloseLocalFile(std::intptr_t file) {
    // After EINTR the descriptor is gone all the same.
    return ::close(static_cast<int>(file)) == 0 || errno == EINTR;
}

}  // namespace ncferry::app
