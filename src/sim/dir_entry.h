// The 20-byte directory record of a listing: attribute, zero-padded name and extension, and
// the size little-endian (the one field the NC sends least significant byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/nc_path.h"

namespace ncferry::sim {

inline constexpr std::size_t kDirEntrySize = 20;
inline constexpr std::uint8_t kDirectoryAttribute = 0x10;
inline constexpr std::uint8_t kFileAttribute = 0x20;

struct DirEntry {
    std::uint8_t attribute = kFileAttribute;
    NcName name;
    std::uint32_t size = 0;
};

void EncodeDirEntry(const DirEntry& entry, std::span<std::uint8_t, kDirEntrySize> out);

}  // namespace ncferry::sim
