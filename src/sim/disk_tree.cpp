/*
 * Carries out the NC's file operations on a host folder, leaving the system calls to HostFolder.
 * Each operation opens a fresh HostFolder below the root, the listed folder itself or the parent
 * of the named entry, and works on names inside it. Only the open root and the temporary-name
 * counter last from one call to the next. Results and refusals come back as TreeStatus, host
 * errors already translated.
 */
#include "sim/disk_tree.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "protocol/file_io.h"
#include "protocol/process_id.h"
#include "sim/disk_tree_host.h"

namespace ncferry::sim {

// Ok means either added or passed over, so that one unsuitable entry does not end the walk in
// List.
TreeStatus AddListed(std::string_view hostName, HostKind kind, std::uint64_t size,
                     std::vector<DirEntry>& out) {
    DirEntry entry;
    if (kind == HostKind::Directory) {
        if (!ParseNcName(hostName, NameKind::Directory, entry.name)) return TreeStatus::Ok;
        entry.attribute = kDirectoryAttribute;
    } else if (kind == HostKind::File) {
        if (!ParseNcName(hostName, NameKind::File, entry.name)) return TreeStatus::Ok;
        // The record's size field has 32 bits: a file of 4294967296 bytes would show as 0, so it
        // is left out.
        if (size > std::numeric_limits<std::uint32_t>::max()) return TreeStatus::Ok;
        entry.attribute = kFileAttribute;
        entry.size = static_cast<std::uint32_t>(size);
    } else {
        return TreeStatus::Ok;
    }
    if (entry.name.View() != hostName) return TreeStatus::Ok;  // "A." on disk is not the file "A"
    // Tested after the filters, so entries the NC cannot see do not count. A listing of exactly
    // kMaxListingEntries is still Ok; the next visible entry makes it TooLarge.
    if (out.size() == kMaxListingEntries) return TreeStatus::TooLarge;
    out.push_back(entry);
    return TreeStatus::Ok;
}

void SortListing(std::vector<DirEntry>& out) {
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        // AddListed sets one of two attributes, so where they differ exactly one side is a
        // directory and the order stays consistent.
        if (a.attribute != b.attribute) return a.attribute == kDirectoryAttribute;
        return a.name.View() < b.name.View();
    });
}

std::string TemporaryName(long processId, unsigned counter) {
    char name[64];
    // Process 1234 with counter 7 gives ".ncsim-1234-7.tmp". Even with a 64-bit long the longest
    // result is 42 characters, well within the buffer.
    std::snprintf(name, sizeof name, ".ncsim-%ld-%u.tmp", processId, counter);
    return name;
}

struct DiskTree::Root {
    HostFolder folder;
};

namespace {

// The folder that holds `path`'s last name, opened; `badName` when the host cannot hold that
// name.
TreeStatus OpenParent(const HostFolder& root, const NcPath& path, TreeStatus badName,
                      HostFolder& dir) {
    if (const TreeStatus status = dir.OpenBelow(root, path.Parent()); status != TreeStatus::Ok) {
        return status;
    }
    // Reads and deletes pass NotFound, as a name the host cannot spell cannot be there; writes and
    // folder creation pass Failed.
    return HostFolder::CanName(path.Leaf()) ? TreeStatus::Ok : badName;
}

// Deletes what `path` names when it is of the kind wanted.
TreeStatus DeleteEntry(const HostFolder& root, const NcPath& path, HostKind want) {
    HostFolder dir;
    if (const TreeStatus status = OpenParent(root, path, TreeStatus::NotFound, dir);
        status != TreeStatus::Ok) {
        return status;
    }
    return dir.Delete(path.Leaf(), [want](HostKind kind) {
        if (kind == want) return TreeStatus::Ok;
        // Links and devices are answered as if absent, in keeping with the listing that hides
        // them.
        const bool other = kind == HostKind::File || kind == HostKind::Directory;
        return other ? TreeStatus::WrongKind : TreeStatus::NotFound;
    });
}

}  // namespace

DiskTree::DiskTree(const std::string& root) : root_(std::make_unique<Root>()) {
    std::string why;
    if (!root_->folder.OpenRoot(root, why)) {
        throw std::runtime_error("cannot open root folder " + root + ": " + why);
    }
}

// Defined here because unique_ptr needs the complete Root to destroy it.
DiskTree::~DiskTree() = default;

TreeStatus DiskTree::List(const NcPath& dir, std::vector<DirEntry>& out) {
    out.clear();
    HostFolder folder;
    if (const TreeStatus status = folder.OpenBelow(root_->folder, dir.Parts());
        status != TreeStatus::Ok) {
        return status;
    }
    // Returning false only stops the walk, so the reason for stopping is carried out of the
    // callback here.
    TreeStatus listed = TreeStatus::Ok;
    const TreeStatus walked =
        folder.Each([&](std::string_view name, HostKind kind, std::uint64_t size) {
            listed = AddListed(name, kind, size, out);
            return listed == TreeStatus::Ok;
        });
    // After either failure `out` may hold a partial, unsorted listing.
    if (walked != TreeStatus::Ok) return walked;
    if (listed != TreeStatus::Ok) return listed;
    SortListing(out);
    return TreeStatus::Ok;
}

TreeStatus DiskTree::ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) {
    out.clear();
    HostFolder dir;
    if (const TreeStatus status = OpenParent(root_->folder, file, TreeStatus::NotFound, dir);
        status != TreeStatus::Ok) {
        return status;
    }
    UniqueFd in;
    HostKind kind = HostKind::Other;
    std::uint64_t size = 0;
    if (const TreeStatus status = dir.OpenForReading(file.Leaf(), in, kind, size);
        status != TreeStatus::Ok) {
        return status;
    }
    if (kind == HostKind::Directory) return TreeStatus::WrongKind;
    if (kind != HostKind::File) return TreeStatus::NotFound;
    // Checked before the resize, so the limit also bounds the memory taken.
    if (size > kMaxFileSize) return TreeStatus::TooLarge;
    out.resize(static_cast<std::size_t>(size));
    // Fewer bytes when it shrank under us: what is there is sent.
    const std::ptrdiff_t got = platform::ReadFull(in.Get(), out.data(), out.size());
    if (got < 0) return TreeStatus::Failed;
    // A file of 1000 bytes at open that yields 600 is returned as 600. One that grew is cut at the
    // size seen at open.
    out.resize(static_cast<std::size_t>(got));
    return TreeStatus::Ok;
}

TreeStatus DiskTree::CheckWritable(const NcPath& file) {
    HostFolder dir;
    if (const TreeStatus status = OpenParent(root_->folder, file, TreeStatus::Failed, dir);
        status != TreeStatus::Ok) {
        return status;
    }
    // Only a folder under that name refuses; a missing name and an existing file both give Ok.
    return dir.HoldsFolder(file.Leaf()) ? TreeStatus::WrongKind : TreeStatus::Ok;
}

TreeStatus DiskTree::WriteFile(const NcPath& file, std::span<const std::uint8_t> content) {
    if (content.size() > kMaxFileSize) return TreeStatus::TooLarge;
    // Refuses before a temporary file is made, so these failures leave nothing to tidy up.
    if (const TreeStatus writable = CheckWritable(file); writable != TreeStatus::Ok)
        return writable;
    HostFolder dir;
    if (const TreeStatus status = OpenParent(root_->folder, file, TreeStatus::Failed, dir);
        status != TreeStatus::Ok) {
        return status;
    }
    // The counter gives each attempt of this tree a new name, and the process id keeps apart
    // simulators that share a folder.
    const std::string temporary =
        TemporaryName(static_cast<long>(protocol::CurrentProcessId()), temporaryCounter_++);
    UniqueFd out;
    // No Remove here: on Exists the file under that name was not made by this call.
    if (const TreeStatus status = dir.CreateNew(temporary, out); status != TreeStatus::Ok) {
        return status;
    }
    TreeStatus status = platform::WriteAll(out.Get(), content.data(), content.size())
                            ? TreeStatus::Ok
                            : HostStatus(platform::LastFileError());
    out.Reset();
    // The target is touched only once the content is written in full, so a failed write leaves the
    // old file as it was.
    if (status == TreeStatus::Ok) status = dir.RenameOver(temporary, file.Leaf());
    // Covers a failed write and a failed rename alike; after a successful rename the temporary
    // name is already gone.
    if (status != TreeStatus::Ok) dir.Remove(temporary);
    return status;
}

TreeStatus DiskTree::DeleteFile(const NcPath& file) {
    return DeleteEntry(root_->folder, file, HostKind::File);
}

TreeStatus DiskTree::CreateDir(const NcPath& dirPath) {
    HostFolder dir;
    if (const TreeStatus status = OpenParent(root_->folder, dirPath, TreeStatus::Failed, dir);
        status != TreeStatus::Ok) {
        return status;
    }
    return dir.MakeFolder(dirPath.Leaf());
}

TreeStatus DiskTree::DeleteDir(const NcPath& dirPath) {
    // A file under this name gives WrongKind and is kept.
    return DeleteEntry(root_->folder, dirPath, HostKind::Directory);
}

}  // namespace ncferry::sim
