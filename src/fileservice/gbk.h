// Text conversion between code page 936 (GBK), as the NC and the window's texts hold it, and
// UTF-8, as Qt and the terminal want it. The system does the work (iconv, or the code-page
// functions of Windows); nothing here is global.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ncferry::fileservice {

// The whole text converted, or nothing when it holds a byte sequence the other side cannot
// represent or ends inside a character.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// Length of the longest prefix of `gbk` that does not end inside a two-byte character, so text
// arriving in blocks can be converted block by block with the split character carried over.
std::size_t GbkWholeCharsPrefix(std::string_view gbk);

// The same, less a CR at its end: that CR may be the first half of a CR LF whose LF is still
// to come, and shown alone it would end a line of its own.
std::size_t GbkShowablePrefix(std::string_view gbk);

}  // namespace ncferry::fileservice
