// NC path names: backslash-separated components, each fitting a directory record (at most 8
// bytes of name and 5 of extension). Confinement starts here: "..", empty components, host
// separators, drive letters, control bytes and NUL never make it into a parsed path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ncferry::sim {

// As long as a directory entry's fields hold: they need no zero when full.
inline constexpr std::size_t kMaxNameLength = 9;
inline constexpr std::size_t kMaxExtensionLength = 6;
inline constexpr std::size_t kMaxPathDepth = 32;

// One component in its canonical form, "NAME" or "NAME.EXT", zero-terminated so it can be
// handed to the host's file calls as it is.
struct NcName {
    std::array<char, kMaxNameLength + 1 + kMaxExtensionLength + 1> text{};
    std::uint8_t length = 0;
    std::uint8_t nameLength = 0;

    std::string_view View() const { return {text.data(), length}; }
    const char* CStr() const { return text.data(); }
    std::string_view Name() const { return {text.data(), nameLength}; }
    std::string_view Extension() const {
        return nameLength < length
                   ? std::string_view(text.data() + nameLength + 1, length - nameLength - 1u)
                   : std::string_view();
    }
};

struct NcPath {
    std::array<NcName, kMaxPathDepth> parts{};
    std::uint8_t depth = 0;

    std::span<const NcName> Parts() const { return {parts.data(), depth}; }
    // Everything but the last component; the caller checks depth >= 1.
    std::span<const NcName> Parent() const { return {parts.data(), depth - 1u}; }
    const NcName& Leaf() const { return parts[depth - 1u]; }
};

enum class NameKind : std::uint8_t { Directory, File };

// A directory name has no extension. A file name may end in a point with nothing behind it,
// which names the file without an extension ("A." is "A"), as the window writes it.
bool ParseNcName(std::string_view text, NameKind kind, NcName& out);

// "\", "\PRG\" or "\PRG\SUB": a directory, the root included.
bool ParseDirPath(std::string_view text, NcPath& out);
// "\PRG\SUB" or "\PRG\SUB\": a directory below the root.
bool ParseSubdirPath(std::string_view text, NcPath& out);
// "\PRG\A.CNC": a file in a directory.
bool ParseFilePath(std::string_view text, NcPath& out);

}  // namespace ncferry::sim
