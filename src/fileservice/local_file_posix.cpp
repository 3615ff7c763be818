/*
 * Reads a local file through one descriptor and tells later changes by comparing fstat values with
 * the stamp taken at the open. Reads and checks go by descriptor, not by path, so they stay with
 * the opened file even if another takes its name. Both need a successful Open first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileservice/local_file.h"

namespace ncferry::fileservice {

bool LocalFile::Open(const std::string& path) {
    Close();
    missing_ = false;
    notRegular_ = false;
    error_.clear();
    // Non-blocking, so a FIFO in the file's place cannot hang the open; reads of a regular file
    // never see the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Both uses of errno come before any other system call could overwrite it.
        missing_ = errno == ENOENT;
        error_ = std::strerror(errno);
        return false;
    }
    handle_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        notRegular_ = true;
        error_ = "not a regular file";
        return false;
    }
    stamp_ = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

void LocalFile::Close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    // Back to -1, so a second Close or the destructor cannot close a descriptor number since given
    // to another file.
    handle_ = -1;
    stamp_ = {};
}

std::ptrdiff_t LocalFile::Read(void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        // read may deliver less than asked, so each pass continues behind the bytes already there.
        const ssize_t n = ::read(static_cast<int>(handle_), bytes + done, size - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool LocalFile::StampNow(Stamp& stamp) const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return false;
    stamp = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

bool LocalFile::Changed() const {
    Stamp now{};
    return !StampNow(now) || now != stamp_;
}

}  // namespace ncferry::fileservice
