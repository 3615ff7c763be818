// The NC's file system as the file service sees it: a tree of directories and files addressed
// by parsed NC paths, on disk or in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/dir_entry.h"
#include "sim/nc_path.h"

namespace ncferry::sim {

// Bounds that keep a transfer's memory finite whatever a header announces or a folder holds.
inline constexpr std::size_t kMaxFileSize = 64u << 20;
inline constexpr std::size_t kMaxListingEntries = 65536;

enum class TreeStatus : std::uint8_t {
    Ok,
    NotFound,   // a component or the target does not exist
    Exists,     // the target is already there
    NotEmpty,   // a directory to delete still holds something
    WrongKind,  // a file where a directory is meant, or the other way round
    TooLarge,   // beyond kMaxFileSize, kMaxListingEntries or the tree's capacity
    Failed,     // the host refused
};

// The exception code a refusal is answered with.
std::uint8_t ExceptionFor(TreeStatus status);

class FileTree {
  public:
    virtual ~FileTree() = default;

    // Directories first, then files, each in byte order of their names.
    virtual TreeStatus List(const NcPath& dir, std::vector<DirEntry>& out) = 0;
    virtual TreeStatus ReadFile(const NcPath& file, std::vector<std::uint8_t>& out) = 0;
    // Whether WriteFile could store under `file`: its directory exists and it is no directory.
    virtual TreeStatus CheckWritable(const NcPath& file) = 0;
    // Replaces or creates the file whole: a reader sees the old content or the new, never part.
    virtual TreeStatus WriteFile(const NcPath& file, std::span<const std::uint8_t> content) = 0;
    virtual TreeStatus DeleteFile(const NcPath& file) = 0;
    virtual TreeStatus CreateDir(const NcPath& dir) = 0;
    virtual TreeStatus DeleteDir(const NcPath& dir) = 0;
};

}  // namespace ncferry::sim
