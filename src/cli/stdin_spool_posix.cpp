/*
 * Copies stdin block by block into a temporary file, so that a sender can open it by path and know
 * its size. The signal watcher knows the file while it exists and the destructor removes it, so
 * the object must outlive the transfer. Waiting for input is cut into short spans, with a look for
 * a stop after each.
 */
#include "cli/stdin_spool.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "protocol/unique_fd.h"

namespace ncferry::cli {

StdinSpool::~StdinSpool() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    signals_.ForgetTemporary(path_);
}

bool StdinSpool::Take(std::string& error) {
    if (taken_) return true;
    taken_ = true;
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    std::string path = (ec ? std::filesystem::path("/tmp") : folder) / "ncferry-stdin-XXXXXX";
    UniqueFd fd(signals_.MakeTemporary(path));
    if (!fd.Valid()) {
        error = "stdin: no temporary file to hold it: " + std::string(std::strerror(errno));
        return false;
    }
    // Set once the file exists, so the destructor leaves alone a name that was not made.
    path_ = path;
    std::array<char, 65536> buffer;
    for (;;) {
        // A writer that never ends must not keep a Ctrl-C waiting.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // Zero means the 100 ms ran out; input, a hang-up or an error goes on to read, which tells
        // them apart.
        if (::poll(&in, 1, 100) == 0) {
            if (signals_.Requested()) {
                error = "stdin: stopped before its end";
                return false;
            }
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "stdin: " + std::string(std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        for (ssize_t at = 0; at < n;) {
            const ssize_t w = ::write(fd.Get(), buffer.data() + at, static_cast<std::size_t>(n - at));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = path_ + ": " + std::strerror(errno);
                return false;
            }
            at += w;
        }
    }
    // A late write error can surface at close, and the file must be whole before it is sent.
    if (!fd.Close()) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace ncferry::cli
