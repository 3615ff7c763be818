// NC names and paths byte by byte. They are held in code page 936 (GBK), where 0x81..0xFE
// open a two-byte character whose second byte may be any of 0x40..0x7E and 0x80..0xFE: the
// backslash (0x5C) and "|" among them, as in 運 (DF 5C). Paths are split and searched on
// character boundaries only, never on such a second byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace ncferry::protocol {

inline bool IsGbkLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

inline bool IsGbkTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// Bytes of the character at `at`: 2 for a lead byte with a second byte behind it that can
// close it, else 1. A text that is not GBK (a UTF-8 host path, say) still splits at every
// ASCII separator, since none of them can close a two-byte character.
inline std::size_t GbkCharWidth(std::string_view text, std::size_t at) {
    if (at + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[at])) &&
        IsGbkTrailByte(static_cast<unsigned char>(text[at + 1]))) {
        return 2;
    }
    return 1;
}

// Index of the first single-byte character `c` at or after `from` (a character boundary), or
// npos.
inline std::size_t GbkFind(std::string_view text, char c, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); i += GbkCharWidth(text, i)) {
        if (text[i] == c) return i;
    }
    return std::string_view::npos;
}

// True when the text ends in the single-byte character `c`, not in a character whose second
// byte happens to be `c`.
inline bool GbkEndsWith(std::string_view text, char c) {
    if (text.empty() || text.back() != c) return false;
    std::size_t i = 0;
    while (i + GbkCharWidth(text, i) < text.size()) i += GbkCharWidth(text, i);
    return GbkCharWidth(text, i) == 1;
}

}  // namespace ncferry::protocol
