#include "dnc/restart_spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ncferry::dnc {

bool ReadWholeProgram(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const auto fail = [&](const std::string& why) {
        ::close(fd);
        out.clear();
        error = path + ": " + why;
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxRestartProgram) {
        return fail("larger than the 1 GiB a restart reads");
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > kMaxRestartProgram) {
            return fail("larger than the 1 GiB a restart reads");
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

bool SpoolStream(const std::string& stream, std::string& path, std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return false;
    }
    std::string name = (folder / "ncferry-gui-restart-XXXXXX").string();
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

}  // namespace

bool SpoolRestart(std::string_view program, const RestartPlan& plan, SpooledRestart& out,
                  std::string& error) {
    const std::string stream = RestartStream(program, plan);
    if (!SpoolStream(stream, out.path, error)) return false;
    const std::size_t rest = program.size() - std::min(plan.startOffset, program.size());
    out.prefix = stream.size() >= rest ? stream.size() - rest : 0;
    return true;
}

}  // namespace ncferry::dnc
