// The transfer log's part of the system: the append, and who and where writes it.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "translog/log_append.h"
#include "translog/identity.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"

namespace ncferry::translog {
namespace {

std::string ErrnoText(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Missing folders of the log's path, made private to the user as the log is.
bool MakeParents(const std::string& path, std::string& error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    struct stat st {};
    if (parent.empty() || (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return true;
    std::filesystem::path partial;
    for (const auto& part : parent) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = ErrnoText(partial.string(), errno);
            return false;
        }
    }
    return true;
}

// The log must be a regular file; O_NONBLOCK keeps a FIFO or device from holding the open.
int OpenLog(const std::string& path, std::string& error, bool& readable) {
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    readable = true;
    int fd = ::open(path.c_str(), O_RDWR | kFlags, 0600);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(path.c_str(), O_WRONLY | kFlags, 0600);
    }
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking open for writing with ENXIO.
        error = errno == ENXIO ? path + ": not a regular file" : ErrnoText(path, errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool AppendLine(const std::string& path, std::string line, std::string& error) {
    if (!MakeParents(path, error)) return false;
    bool readable = false;
    const int fd = OpenLog(path, error, readable);
    if (fd < 0) return false;
    // A line cut short by a crash or a full disk would swallow this record: start a new line.
    struct stat st {};
    char last = '\n';
    if (readable && ::fstat(fd, &st) == 0 && st.st_size > 0 &&
        ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        line.insert(line.begin(), '\n');
    ssize_t written = 0;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (written < 0) {
        error = ErrnoText(path, writeErrno);
        return false;
    }
    if (static_cast<std::size_t>(written) != line.size()) {
        error = path + ": only " + std::to_string(written) + " of " + std::to_string(line.size()) +
                " bytes written";
        return false;
    }
    if (!closed) {
        error = ErrnoText(path, errno);
        return false;
    }
    return true;
}

std::string CurrentUser() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user && *user ? user : std::to_string(::geteuid());
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string DefaultLogPath() {
    const char* log = std::getenv("NCFERRY_LOG");
    if (log && *log) return log;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/ncferry/" + kLogFileName;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/ncferry/" + kLogFileName;
    return {};
}

}  // namespace ncferry::translog
