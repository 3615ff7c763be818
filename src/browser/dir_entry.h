// The NC's 20-byte directory records and the listing rows made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ncferry::browser {

inline constexpr std::size_t kDirEntrySize = 20;
// A listing is read whatever its length, up to this bound (3.3 million records): past it the
// read fails with kDestinationFull rather than take the memory an NC's header asks for.
inline constexpr std::size_t kMaxListingBytes = 64u << 20;
inline constexpr std::uint8_t kDirectoryAttribute = 16;
inline constexpr std::uint8_t kFileAttribute = 32;

struct DirEntry {
    std::uint8_t attribute = 0;
    std::string name;       // up to its first zero, at most 9 bytes
    std::string extension;  // up to its first zero, at most 6 bytes
    std::uint32_t size = 0;

    bool IsDirectory() const { return attribute == kDirectoryAttribute; }
    bool IsFile() const { return attribute == kFileAttribute; }
    // Image 0 (directory) up to attribute 16, image 1 (file) above.
    bool ShowsDirectoryImage() const { return attribute <= kDirectoryAttribute; }

    // The File column: "name.ext" above attribute 16, the name alone otherwise.
    std::string FileText() const;
    // The Size column: whole kilobytes, rounded down ("%d KB").
    std::string SizeText() const;
    // The Type column: the attribute in decimal.
    std::string TypeText() const { return std::to_string(attribute); }
};

// Record `index` of a listing; the caller makes sure 20 bytes are there.
DirEntry ParseDirEntry(std::span<const std::uint8_t, kDirEntrySize> record);

// One entry per whole record of `listing`; a partial record at the end is ignored.
std::vector<DirEntry> ParseListing(std::span<const std::uint8_t> listing);

}  // namespace ncferry::browser
