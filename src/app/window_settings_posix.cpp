#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/window_settings.h"
#include "protocol/unique_fd.h"

namespace ncferry::app {

SettingsFile ReadSettingsFile(const std::string& path, std::size_t maxBytes) {
    SettingsFile file;
    // Non-blocking, so a FIFO put there does not hold up the window's start.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        file.outcome =
            errno == ENOENT ? SettingsFile::Outcome::Missing : SettingsFile::Outcome::OpenFailed;
        file.error = std::strerror(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.outcome = SettingsFile::Outcome::NotRegular;
        return file;
    }
    file.text.assign(maxBytes + 1, '\0');
    std::size_t have = 0;
    while (have < file.text.size()) {
        const ssize_t n = ::read(fd.Get(), file.text.data() + have, file.text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.outcome = SettingsFile::Outcome::ReadFailed;
            file.error = std::strerror(errno);
            file.text.clear();
            return file;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    file.text.resize(have);
    file.outcome = SettingsFile::Outcome::Read;
    // Asked of the file read, not of whatever the path names by now.
    const bool owned = st.st_uid == ::geteuid() || st.st_uid == 0;
    file.ownerOnly = owned && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return file;
}

}  // namespace ncferry::app
