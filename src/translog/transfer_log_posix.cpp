// The transfer log's part of the system: the log's file, and who and where writes it.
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

#include "translog/identity.h"
#include "translog/log_file.h"
#include "translog/log_path.h"

namespace ncferry::translog {
namespace {

std::string ErrnoText(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

}  // namespace

// Missing folders of the log's path, made private to the user as the log is.
bool MakeLogFolders(const std::string& path, std::string& error) {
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

// O_NONBLOCK keeps a FIFO or device from holding the open.
UniqueFd OpenLogFile(const std::string& path, bool& readable, std::string& error) {
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    readable = true;
    UniqueFd fd(::open(path.c_str(), O_RDWR | kFlags, 0600));
    if (!fd.Valid() && errno == EACCES) {
        readable = false;
        fd.Reset(::open(path.c_str(), O_WRONLY | kFlags, 0600));
    }
    if (!fd.Valid()) {
        // A FIFO without a reader refuses a non-blocking open for writing with ENXIO.
        error = errno == ENXIO ? path + ": not a regular file" : ErrnoText(path, errno);
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return UniqueFd();
    }
    return fd;
}

bool LastLogByte(int fd, char& last) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1;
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
