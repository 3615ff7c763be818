// What DiskTree does alike on every host, and the calls into the host's file system it does it
// over. The calls are in disk_tree_posix.cpp and disk_tree_windows.cpp; what the NC may see of
// a folder, how a listing is ordered, and how a file is read, written and deleted are decided
// in disk_tree.cpp, once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/unique_fd.h"
#include "sim/dir_entry.h"
#include "sim/file_tree.h"
#include "sim/nc_path.h"

namespace ncferry::sim {

// What an entry of a host folder is, seen without following a link.
enum class HostKind : std::uint8_t {
    Directory,
    File,
    Other,  // links, devices, pipes: nothing the NC sees
};

// Adds a host folder's entry to a listing when the NC could name it: links, devices, hidden
// and long names stay out. TooLarge when the listing is full, else Ok.
TreeStatus AddListed(std::string_view hostName, HostKind kind, std::uint64_t size,
                     std::vector<DirEntry>& out);

// Directories first, then files, each in byte order of their names.
void SortListing(std::vector<DirEntry>& out);

// The name a file is written under before it is renamed over its target. A leading point
// keeps it out of listings and out of reach of NC names.
std::string TemporaryName(long processId, unsigned counter);

// The status a failed read or write of a host file stands for; `code` as
// platform::LastFileError() gives it.
TreeStatus HostStatus(int code);

// A folder of the host reached from the root one NC name at a time, never through a link, and
// held so while it is used: its descriptor on POSIX; on Windows its path, with every folder on
// the way held open without leave to move it.
class HostFolder {
  public:
    HostFolder();
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    // The root as the user named it (it may itself be a link); false with the system's reason.
    bool OpenRoot(const std::string& path, std::string& why);
    // The folder `parts` names below `root`.
    TreeStatus OpenBelow(const HostFolder& root, std::span<const NcName> parts);
    // Whether the host can spell `name` (Windows spells names in UTF-16, the NC in GBK).
    static bool CanName(const NcName& name);

    // Each entry but . and .., its kind told without following a link; `each` returns false
    // to stop.
    using EachEntry = std::function<bool(std::string_view name, HostKind kind, std::uint64_t size)>;
    TreeStatus Each(const EachEntry& each) const;
    // Whether `name` stands here as a folder.
    bool HoldsFolder(const NcName& name) const;
    // `name` opened for reading, never through a link and without waiting on a FIFO, with its
    // kind (Other for anything but a folder or a file of the disk) and size.
    TreeStatus OpenForReading(const NcName& name, UniqueFd& file, HostKind& kind,
                              std::uint64_t& size) const;
    // A file `name` made new for writing; Exists when something has that name.
    TreeStatus CreateNew(const std::string& name, UniqueFd& file) const;
    void Remove(const std::string& name) const;
    // Renames `from` over `to`; a link named `to` is replaced, never followed.
    TreeStatus RenameOver(const std::string& from, const NcName& to) const;
    TreeStatus MakeFolder(const NcName& name) const;
    // Deletes the file or empty folder `name` when `allow` gives Ok for its kind; what is
    // deleted is what was checked.
    TreeStatus Delete(const NcName& name, const std::function<TreeStatus(HostKind)>& allow) const;

  private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace ncferry::sim
