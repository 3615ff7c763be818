// UTF-8 read one code point at a time, the way the memo counts its units: a malformed byte is
// one U+FFFD, as the toolkits show it. Shared by the memo's rules and the in-memory backend.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ncferry::ui {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct CodePoint {
    char32_t value = 0;
    std::size_t bytes = 0;  // how many bytes it took; 1 for a malformed byte
};

// The code point at `at` (at < text.size()). Overlong forms, surrogates and values past
// U+10FFFF are malformed.
CodePoint DecodeUtf8(std::string_view text, std::size_t at);

// UTF-16 code units of a code point: 2 past the BMP, else 1.
inline std::size_t Utf16Units(char32_t c) {
    return c > 0xFFFF ? 2 : 1;
}

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace ncferry::ui
