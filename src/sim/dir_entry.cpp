#include "sim/dir_entry.h"

#include <algorithm>

namespace ncferry::sim {

namespace {
constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kExtensionOffset = 10;
constexpr std::size_t kSizeOffset = 16;
}  // namespace

void EncodeDirEntry(const DirEntry& entry, std::span<std::uint8_t, kDirEntrySize> out) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    out[0] = entry.attribute;
    // The fields hold 9 and 6 bytes, so a name of 8 and an extension of 5 keep their zero.
    const std::string_view name = entry.name.Name();
    const std::string_view extension = entry.name.Extension();
    std::copy_n(name.begin(), std::min(name.size(), kMaxNameLength), out.begin() + kNameOffset);
    std::copy_n(extension.begin(), std::min(extension.size(), kMaxExtensionLength),
                out.begin() + kExtensionOffset);
    for (std::size_t i = 0; i < 4; ++i) {
        out[kSizeOffset + i] = static_cast<std::uint8_t>(entry.size >> (8 * i));
    }
}

}  // namespace ncferry::sim
