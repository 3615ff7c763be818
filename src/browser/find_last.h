// The rightmost occurrence of a pattern in a text.
#pragma once

#include <string_view>

namespace ncferry::browser {

// Index of the last occurrence of `pattern` in `text` that starts on a character boundary of
// the code page 936 text, or -1 when there is none.
int FindLast(std::string_view text, std::string_view pattern);

}  // namespace ncferry::browser
