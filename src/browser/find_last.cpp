#include "browser/find_last.h"

#include "protocol/nc_text.h"

namespace ncferry::browser {

int FindLast(std::string_view text, std::string_view pattern) {
    // Forward over whole characters: a backslash that closes a two-byte character is no
    // separator.
    if (pattern.empty() || pattern.size() > text.size()) return -1;
    int last = -1;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); i += protocol::GbkCharWidth(text, i)) {
        if (text[i] == pattern[0] && text.substr(i, pattern.size()) == pattern) {
            last = static_cast<int>(i);
        }
    }
    return last;
}

}  // namespace ncferry::browser
