// The NC's root on a POSIX host: every call is relative to an open folder (openat and its
// kin), and no name is ever followed through a symbolic link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "sim/disk_tree_host.h"

namespace ncferry::sim {

struct HostFolder::Held {
    // Stays open for the tree's lifetime; OpenDir works on duplicates and never closes this one.
    UniqueFd fd;
};

namespace {

// Must be given errno as it was right after the failing call, since a later call may overwrite it.
TreeStatus FromErrno(int error) {
    switch (error) {
        case ENOENT:
            return TreeStatus::NotFound;
        case ENOTDIR:
            return TreeStatus::NotFound;  // a file stands where a directory is named
        case ELOOP:
            return TreeStatus::NotFound;  // a link, which the NC does not see
        case EEXIST:
            return TreeStatus::Exists;
        case ENOTEMPTY:
            return TreeStatus::NotEmpty;
        case EISDIR:
            return TreeStatus::WrongKind;
        case EFBIG:
        case ENOSPC:
        case EDQUOT:
            return TreeStatus::TooLarge;
        default:
            return TreeStatus::Failed;
    }
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

HostKind KindOf(const struct stat& st) {
    return S_ISDIR(st.st_mode)   ? HostKind::Directory
           : S_ISREG(st.st_mode) ? HostKind::File
                                 : HostKind::Other;
}

// The entry's type without following a link; false when it is gone.
bool StatAt(int dirFd, const char* name, struct stat& st) {
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

TreeStatus HostStatus(int code) {
    return FromErrno(code);
}

HostFolder::HostFolder() : held_(std::make_unique<Held>()) {}
HostFolder::~HostFolder() = default;

bool HostFolder::OpenRoot(const std::string& path, std::string& why) {
    held_->fd.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held_->fd.Valid()) why = std::strerror(errno);
    return held_->fd.Valid();
}

TreeStatus HostFolder::OpenBelow(const HostFolder& root, std::span<const NcName> parts) {
    UniqueFd current(::dup(root.held_->fd.Get()));
    for (const NcName& part : parts) {
        UniqueFd next(
            ::openat(current.Get(), part.CStr(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid()) return FromErrno(errno);
        current = std::move(next);
    }
    if (!current.Valid()) return TreeStatus::Failed;
    held_->fd = std::move(current);
    return TreeStatus::Ok;
}

bool HostFolder::CanName(const NcName&) {
    return true;
}

TreeStatus HostFolder::Each(const EachEntry& each) const {
    UniqueFd fd(::dup(held_->fd.Get()));
    std::unique_ptr<DIR, DirCloser> stream(fd.Valid() ? ::fdopendir(fd.Get()) : nullptr);
    if (!stream) return TreeStatus::Failed;
    fd.Release();  // the stream owns it now
    // A duplicate shares the position of the descriptor it was made from, which an earlier
    // listing of the same folder (the root is kept open) has left at the end.
    ::rewinddir(stream.get());
    const int dirFd = ::dirfd(stream.get());
    while (const dirent* item = ::readdir(stream.get())) {
        struct stat st {};
        if (!StatAt(dirFd, item->d_name, st)) continue;
        if (!each(item->d_name, KindOf(st), static_cast<std::uint64_t>(st.st_size))) break;
    }
    return TreeStatus::Ok;
}

bool HostFolder::HoldsFolder(const NcName& name) const {
    struct stat st {};
    return StatAt(held_->fd.Get(), name.CStr(), st) && S_ISDIR(st.st_mode);
}

TreeStatus HostFolder::OpenForReading(const NcName& name, UniqueFd& file, HostKind& kind,
                                      std::uint64_t& size) const {
    // O_NONBLOCK: a FIFO planted under an NC name must not stall the NC at open.
    file.Reset(
        ::openat(held_->fd.Get(), name.CStr(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) return FromErrno(errno);
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) return TreeStatus::Failed;
    kind = KindOf(st);
    size = static_cast<std::uint64_t>(st.st_size);
    return TreeStatus::Ok;
}

TreeStatus HostFolder::CreateNew(const std::string& name, UniqueFd& file) const {
    file.Reset(::openat(held_->fd.Get(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    return file.Valid() ? TreeStatus::Ok : FromErrno(errno);
}

void HostFolder::Remove(const std::string& name) const {
    ::unlinkat(held_->fd.Get(), name.c_str(), 0);
}

TreeStatus HostFolder::RenameOver(const std::string& from, const NcName& to) const {
    const int dir = held_->fd.Get();
    return ::renameat(dir, from.c_str(), dir, to.CStr()) == 0 ? TreeStatus::Ok : FromErrno(errno);
}

TreeStatus HostFolder::MakeFolder(const NcName& name) const {
    return ::mkdirat(held_->fd.Get(), name.CStr(), 0755) == 0 ? TreeStatus::Ok : FromErrno(errno);
}

TreeStatus HostFolder::Delete(const NcName& name,
                              const std::function<TreeStatus(HostKind)>& allow) const {
    struct stat st {};
    if (!StatAt(held_->fd.Get(), name.CStr(), st)) return FromErrno(errno);
    const HostKind kind = KindOf(st);
    if (const TreeStatus allowed = allow(kind); allowed != TreeStatus::Ok) return allowed;
    const int flags = kind == HostKind::Directory ? AT_REMOVEDIR : 0;
    if (::unlinkat(held_->fd.Get(), name.CStr(), flags) == 0) return TreeStatus::Ok;
    // POSIX lets a folder that is not empty refuse either way.
    return errno == EEXIST && kind == HostKind::Directory ? TreeStatus::NotEmpty : FromErrno(errno);
}

}  // namespace ncferry::sim
