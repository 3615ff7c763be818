/*
 * Repeats the platform's partial transfers until the whole size has moved, a call fails or, when
 * reading, the input ends.
 */
#include "protocol/file_io.h"

namespace ncferry::platform {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const long n = WriteSome(fd, bytes + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::ptrdiff_t ReadFull(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long n = ReadSome(fd, bytes + done, size - done);
        if (n < 0) return -1;
        // Ending early is no error: asking 10 bytes of a 6-byte file returns 6.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
}

}  // namespace ncferry::platform
