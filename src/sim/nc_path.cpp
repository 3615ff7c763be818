#include "sim/nc_path.h"

#include <cstring>

#include "protocol/nc_text.h"

namespace ncferry::sim {

namespace {

// Bytes the host or a DOS-style NC would read as something other than part of a name.
bool AllowedInName(unsigned char c) {
    // Spaces are allowed: a listing shows them, so a restore must be able to send them back.
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            return true;
    }
}

bool EndsInBackslash(std::string_view text) {
    return protocol::GbkEndsWith(text, '\\');
}

// Splits "\A\B\C" (trailing backslash allowed when `trailingSlash`) into components.
bool ParseComponents(std::string_view text, bool trailingSlash, NameKind leafKind, NcPath& out) {
    out.depth = 0;
    if (text.empty() || text.front() != '\\') return false;
    text.remove_prefix(1);
    // "\A\" names the same directory as "\A"; a lone second backslash is an empty component.
    if (trailingSlash && text.size() > 1 && EndsInBackslash(text)) text.remove_suffix(1);
    if (text.empty()) return true;
    while (true) {
        // On character boundaries: a GBK character may end in a backslash byte.
        const std::size_t cut = protocol::GbkFind(text, '\\');
        const std::string_view part = text.substr(0, cut);
        const bool last = cut == std::string_view::npos;
        if (out.depth == kMaxPathDepth) return false;
        if (!ParseNcName(part, last ? leafKind : NameKind::Directory, out.parts[out.depth])) {
            return false;
        }
        ++out.depth;
        if (last) return true;
        text.remove_prefix(cut + 1);
    }
}

}  // namespace

bool ParseNcName(std::string_view text, NameKind kind, NcName& out) {
    out = NcName{};
    const std::size_t dot = text.find('.');
    const std::string_view name = text.substr(0, dot);
    std::string_view extension;
    if (dot != std::string_view::npos) {
        if (kind == NameKind::Directory) return false;
        extension = text.substr(dot + 1);
        if (extension.find('.') != std::string_view::npos) return false;
    }
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (extension.size() > kMaxExtensionLength) return false;
    for (std::size_t i = 0; i < text.size(); i += protocol::GbkCharWidth(text, i)) {
        // The second byte of a two-byte character is part of it, whatever its value.
        if (protocol::GbkCharWidth(text, i) == 2) continue;
        if (text[i] != '.' && !AllowedInName(static_cast<unsigned char>(text[i]))) return false;
    }
    std::memcpy(out.text.data(), name.data(), name.size());
    out.nameLength = static_cast<std::uint8_t>(name.size());
    out.length = out.nameLength;
    if (!extension.empty()) {
        out.text[out.length++] = '.';
        std::memcpy(out.text.data() + out.length, extension.data(), extension.size());
        out.length = static_cast<std::uint8_t>(out.length + extension.size());
    }
    out.text[out.length] = '\0';
    return true;
}

bool ParseDirPath(std::string_view text, NcPath& out) {
    return ParseComponents(text, true, NameKind::Directory, out);
}

bool ParseSubdirPath(std::string_view text, NcPath& out) {
    return ParseComponents(text, true, NameKind::Directory, out) && out.depth >= 1;
}

bool ParseFilePath(std::string_view text, NcPath& out) {
    if (EndsInBackslash(text)) return false;
    return ParseComponents(text, false, NameKind::File, out) && out.depth >= 1;
}

}  // namespace ncferry::sim
