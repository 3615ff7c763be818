#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dnc/spool_file.h"

namespace ncferry::dnc {

bool WriteSpoolFile(std::string_view prefix, const std::string& stream, std::string& path,
                    std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return false;
    }
    std::string name = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    int err = 0;
    for (std::size_t at = 0; err == 0 && at < stream.size();) {
        const ssize_t n = ::write(fd, stream.data() + at, stream.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
        } else {
            at += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        error = name + ": " + std::strerror(err);
        ::unlink(name.c_str());
        return false;
    }
    path = name;
    return true;
}

void RemoveSpoolFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace ncferry::dnc
