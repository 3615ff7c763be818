/*
 * Serves the NC's file calls from a host folder held open as a descriptor. OpenDir walks from that
 * descriptor to the directory a path names, and the methods then act on the last name relative to
 * it, so a rename of a folder on the way cannot redirect the step that follows. Host errors pass
 * through FromErrno into the status the NC side understands. WriteFile also draws on a counter in
 * the tree to name its temporary files.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "sim/disk_tree.h"
#include "sim/disk_tree_host.h"
#include "protocol/unique_fd.h"

namespace ncferry::sim {

struct DiskTree::Root {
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

// The entry's type without following a link; false when it is gone.
bool StatAt(int dirFd, const char* name, struct stat& st) {
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Loops because write may take only part of the data: of 100 bytes it may accept 60, and the next
// round offers the other 40. On false, errno still tells the reason.
bool WriteAll(int fd, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The directory that `parts` names below `root`, opened for *at calls; invalid with `status`
// set when it cannot be reached.
UniqueFd OpenDir(int root, std::span<const NcName> parts, TreeStatus& status) {
    // A duplicate lets the result be closed like any other, also when `parts` is empty and the
    // root itself is meant.
    UniqueFd current(::dup(root));
    for (const NcName& part : parts) {
        // O_NOFOLLOW covers only the last component of a path, which is why the walk opens one
        // name at a time. A link fails here with ELOOP or ENOTDIR, and both become NotFound.
        UniqueFd next(
            ::openat(current.Get(), part.CStr(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid()) {
            status = FromErrno(errno);
            return {};
        }
        // The assignment closes the parent, so a deep path does not pile up descriptors.
        current = std::move(next);
    }
    // An invalid descriptor gets this far only when dup failed and there were no parts to open.
    status = current.Valid() ? TreeStatus::Ok : TreeStatus::Failed;
    return current;
}

}  // namespace

DiskTree::DiskTree(const std::string& root) : root_(std::make_unique<Root>()) {
    root_->fd.Reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_->fd.Valid()) {
        throw std::runtime_error("cannot open root folder " + root + ": " + std::strerror(errno));
    }
}

DiskTree::~DiskTree() = default;

TreeStatus DiskTree::List(const NcPath& dir, std::vector<DirEntry>& out) {
    out.clear();
    TreeStatus status;
    UniqueFd fd = OpenDir(root_->fd.Get(), dir.Parts(), status);
    if (!fd.Valid()) return status;
    // On failure fdopendir leaves the descriptor alone and `fd` closes it; on success closedir
    // will, hence the Release below. Without it the descriptor would be closed twice.
    std::unique_ptr<DIR, DirCloser> stream(::fdopendir(fd.Get()));
    if (!stream) return TreeStatus::Failed;
    fd.Release();  // the stream owns it now
    // The root's descriptor is a duplicate of the one kept open, so it shares that one's
    // position: without this, every listing of the root after the first would come out empty.
    ::rewinddir(stream.get());
    const int dirFd = ::dirfd(stream.get());
    while (const dirent* item = ::readdir(stream.get())) {
        struct stat st {};
        // An entry deleted between readdir and this call is skipped, and the listing goes on.
        if (!StatAt(dirFd, item->d_name, st)) continue;
        const HostKind kind = S_ISDIR(st.st_mode)   ? HostKind::Directory
                              : S_ISREG(st.st_mode) ? HostKind::File
                                                    : HostKind::Other;
        if (AddListed(item->d_name, kind, static_cast<std::uint64_t>(st.st_size), out) ==
            TreeStatus::TooLarge) {
            // `out` then holds an unsorted part of the folder, so a caller must go by the status.
            return TreeStatus::TooLarge;
        }
    }
    SortListing(out);
    return TreeStatus::Ok;
}

TreeStatus DiskTree::ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) {
    out.clear();
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), file.Parent(), status);
    if (!dir.Valid()) return status;
    // O_NONBLOCK: a FIFO planted under an NC name must not stall the NC at open.
    const UniqueFd fd(
        ::openat(dir.Get(), file.Leaf().CStr(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return FromErrno(errno);
    // Asks the open descriptor, not the name, so the kind and size checked belong to the file that
    // is read.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return TreeStatus::Failed;
    if (S_ISDIR(st.st_mode)) return TreeStatus::WrongKind;
    if (!S_ISREG(st.st_mode)) return TreeStatus::NotFound;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) return TreeStatus::TooLarge;
    // The size is fixed here: bytes appended during the read are not picked up, and a file that
    // shrinks is cut to what was read.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd.Get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TreeStatus::Failed;
        if (n == 0) break;  // shrank under us: send what is there
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return TreeStatus::Ok;
}

// Only a directory under the name, or an unreachable parent, is refused. A missing file is fine,
// and permissions or free space show up only in WriteFile.
TreeStatus DiskTree::CheckWritable(const NcPath& file) {
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), file.Parent(), status);
    if (!dir.Valid()) return status;
    struct stat st {};
    if (StatAt(dir.Get(), file.Leaf().CStr(), st) && S_ISDIR(st.st_mode)) {
        return TreeStatus::WrongKind;
    }
    return TreeStatus::Ok;
}

TreeStatus DiskTree::WriteFile(const NcPath& file, std::span<const std::uint8_t> content) {
    if (content.size() > kMaxFileSize) return TreeStatus::TooLarge;
    // Turns a directory away before a temporary file is created.
    if (const TreeStatus writable = CheckWritable(file); writable != TreeStatus::Ok)
        return writable;
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), file.Parent(), status);
    if (!dir.Valid()) return status;
    const std::string temporary = TemporaryName(static_cast<long>(::getpid()), temporaryCounter_++);
    // O_EXCL makes a leftover file of the same name end the write with Exists instead of being
    // overwritten.
    UniqueFd out(::openat(dir.Get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.Valid()) return FromErrno(errno);
    const bool written = WriteAll(out.Get(), content);
    // Saved at once, because closing and unlinking may change errno; it means something only when
    // `written` is false.
    const int writeError = errno;
    out.Reset();
    if (!written) {
        ::unlinkat(dir.Get(), temporary.c_str(), 0);
        return FromErrno(writeError);
    }
    // Source and target share a directory, so the rename stays on one file system and replaces an
    // old file in one step. Until then a reader sees the old content.
    if (::renameat(dir.Get(), temporary.c_str(), dir.Get(), file.Leaf().CStr()) != 0) {
        const int renameError = errno;
        ::unlinkat(dir.Get(), temporary.c_str(), 0);
        return FromErrno(renameError);
    }
    return TreeStatus::Ok;
}

TreeStatus DiskTree::DeleteFile(const NcPath& file) {
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), file.Parent(), status);
    if (!dir.Valid()) return status;
    struct stat st {};
    if (!StatAt(dir.Get(), file.Leaf().CStr(), st)) return FromErrno(errno);
    // The kind is checked first, so a directory gives WrongKind and a link or device looks absent,
    // as in List.
    if (S_ISDIR(st.st_mode)) return TreeStatus::WrongKind;
    if (!S_ISREG(st.st_mode)) return TreeStatus::NotFound;
    return ::unlinkat(dir.Get(), file.Leaf().CStr(), 0) == 0 ? TreeStatus::Ok : FromErrno(errno);
}

TreeStatus DiskTree::CreateDir(const NcPath& dirPath) {
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), dirPath.Parent(), status);
    if (!dir.Valid()) return status;
    // Makes the last name only: a missing parent has already ended in OpenDir with NotFound, and a
    // name in use by any kind of entry gives Exists.
    return ::mkdirat(dir.Get(), dirPath.Leaf().CStr(), 0755) == 0 ? TreeStatus::Ok
                                                                  : FromErrno(errno);
}

TreeStatus DiskTree::DeleteDir(const NcPath& dirPath) {
    TreeStatus status;
    const UniqueFd dir = OpenDir(root_->fd.Get(), dirPath.Parent(), status);
    if (!dir.Valid()) return status;
    struct stat st {};
    if (!StatAt(dir.Get(), dirPath.Leaf().CStr(), st)) return FromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? TreeStatus::WrongKind : TreeStatus::NotFound;
    if (::unlinkat(dir.Get(), dirPath.Leaf().CStr(), AT_REMOVEDIR) == 0) return TreeStatus::Ok;
    // POSIX allows either EEXIST or ENOTEMPTY for a directory with entries. FromErrno would turn
    // EEXIST into Exists, which is right for CreateDir but not here.
    return errno == EEXIST ? TreeStatus::NotEmpty : FromErrno(errno);
}

}  // namespace ncferry::sim
