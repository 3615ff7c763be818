/*
 * Decides which host entries enter a listing, orders the listing and names temporary files. An
 * entry that is left out still returns Ok, so the caller's loop goes on to the next one.
 */
#include "sim/disk_tree.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "sim/disk_tree_host.h"

namespace ncferry::sim {

TreeStatus AddListed(std::string_view hostName, HostKind kind, std::uint64_t size,
                     std::vector<DirEntry>& out) {
    DirEntry entry;
    if (kind == HostKind::Directory) {
        if (!ParseNcName(hostName, NameKind::Directory, entry.name)) return TreeStatus::Ok;
        entry.attribute = kDirectoryAttribute;
    } else if (kind == HostKind::File) {
        if (!ParseNcName(hostName, NameKind::File, entry.name)) return TreeStatus::Ok;
        // The directory record holds a 32-bit size, so a file of 4 GiB or more is left out rather
        // than shown with a wrapped size.
        if (size > std::numeric_limits<std::uint32_t>::max()) return TreeStatus::Ok;
        entry.attribute = kFileAttribute;
        entry.size = static_cast<std::uint32_t>(size);
    } else {
        return TreeStatus::Ok;
    }
    if (entry.name.View() != hostName) return TreeStatus::Ok;  // "A." on disk is not the file "A"
    // Checked after the filters, so only an entry that would be listed can overflow the listing.
    if (out.size() == kMaxListingEntries) return TreeStatus::TooLarge;
    out.push_back(entry);
    return TreeStatus::Ok;
}

void SortListing(std::vector<DirEntry>& out) {
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        if (a.attribute != b.attribute) return a.attribute == kDirectoryAttribute;
        return a.name.View() < b.name.View();
    });
}

// Process 1234 with counter 0 gives ".ncsim-1234-0.tmp".
std::string TemporaryName(long processId, unsigned counter) {
    char name[64];
    std::snprintf(name, sizeof name, ".ncsim-%ld-%u.tmp", processId, counter);
    return name;
}

}  // namespace ncferry::sim
