#include "browser/dir_entry.h"

#include <algorithm>

namespace ncferry::browser {

namespace {

// A field without a zero in it ends at its own last byte, never in the next field.
std::string FieldText(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

}  // namespace

std::string DirEntry::FileText() const {
    return attribute > kDirectoryAttribute ? name + "." + extension : name;
}

std::string DirEntry::SizeText() const {
    return std::to_string(size / 1024) + " KB";
}

DirEntry ParseDirEntry(std::span<const std::uint8_t, kDirEntrySize> record) {
    DirEntry e;
    e.attribute = record[0];
    e.name = FieldText(record.subspan(1, 9));
    e.extension = FieldText(record.subspan(10, 6));
    // The one little-endian field of the protocol.
    e.size = std::uint32_t{record[16]} | std::uint32_t{record[17]} << 8 |
             std::uint32_t{record[18]} << 16 | std::uint32_t{record[19]} << 24;
    return e;
}

std::vector<DirEntry> ParseListing(std::span<const std::uint8_t> listing) {
    std::vector<DirEntry> rows;
    rows.reserve(listing.size() / kDirEntrySize);
    for (std::size_t at = 0; at + kDirEntrySize <= listing.size(); at += kDirEntrySize) {
        rows.push_back(ParseDirEntry(listing.subspan(at).first<kDirEntrySize>()));
    }
    return rows;
}

}  // namespace ncferry::browser
