#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileservice/local_file.h"

namespace ncferry::fileservice {

// Non-blocking, so a FIFO in the file's place cannot hang the open; reads of a regular file
// never see the flag. A folder opens, and its stamp tells.
UniqueFd LocalFile::OpenForReading(const std::string& path, bool& missing, bool&,
                                   std::string& why) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        missing = errno == ENOENT;
        why = std::strerror(errno);
    }
    return fd;
}

bool LocalFile::StampOf(int fd, Stamp& stamp) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

bool IsLocalSeparator(char c) {
    return c == '/';
}

}  // namespace ncferry::fileservice
