// What DiskTree does alike on every host. The calls into the host's file system are in
// disk_tree_posix.cpp and disk_tree_windows.cpp; what the NC may see of a folder and how a
// listing is ordered are decided here, once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/dir_entry.h"
#include "sim/file_tree.h"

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

}  // namespace ncferry::sim
