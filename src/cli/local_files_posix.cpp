/*
 * Does the commands' local file work with plain POSIX calls, handing paths to the system byte for
 * byte. A LocalReader settles its descriptor when it is made, and Read then draws on it, whether
 * file or stdin. The other functions share no state. Read and WriteLocal both retry a call that a
 * signal interrupted.
 */
#include "cli/local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace ncferry::cli {

LocalReader::LocalReader(const std::string& path, Only only) {
    if (only == Only::AnyFile) {
        owned_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        fd_ = owned_.Get();
        return;
    }
    // O_NONBLOCK lets the open of a FIFO return without a writer, so the type check below is
    // reached; O_NOCTTY keeps a terminal from becoming the controlling one.
    owned_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    fd_ = owned_.Get();
    if (fd_ < 0) return;
    // Never waits on a FIFO or reads a device without end.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        owned_.Reset();
        fd_ = -1;
        notRegular_ = true;
        return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

LocalReader::LocalReader() : fd_(STDIN_FILENO) {}

std::int64_t LocalReader::Read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool LocalKindOf(const std::string& path, LocalKind& kind) {
    struct stat st {};
    struct stat lst {};
    // stat follows links and lstat does not, so a dangling link fails here and leaves `kind`
    // untouched.
    if (::stat(path.c_str(), &st) != 0 || ::lstat(path.c_str(), &lst) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        kind = S_ISLNK(lst.st_mode) ? LocalKind::LinkToDirectory : LocalKind::Directory;
    } else {
        kind = S_ISREG(st.st_mode) ? LocalKind::Regular : LocalKind::Other;
    }
    return true;
}

bool IsLocalDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeLocalDirectory(const std::string& path) {
    // The umask takes its bits away: with 022 the directory gets 0755.
    return ::mkdir(path.c_str(), 0777) == 0;
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Names are appended; what `names` already held stays.
bool ListLocalDirectory(const std::string& dir, std::vector<std::string>& names) {
    const std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d) return false;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return true;
}

void RemoveLocalFile(const std::string& path) {
    ::unlink(path.c_str());
}

bool WriteLocal(int fd, std::string_view data) {
    for (std::size_t at = 0; at < data.size();) {
        // A write may take only part: of 10 bytes, if 4 go, the next call offers the remaining 6.
        const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string TemporaryPath(const std::string& name) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    // An absolute `name` would replace the folder, as path's / works.
    return (ec ? std::filesystem::path("/tmp") : folder) / name;
}

}  // namespace ncferry::cli
