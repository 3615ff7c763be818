#include "browser/find_last.h"

#include "protocol/nc_text.h"

namespace ncferry::browser {

int FindLast(std::string_view text, std::string_view pattern) {
    // Forward over whole characters: a backslash that closes a two-byte character is no
    // separator.
    int last = -1;
    for (std::size_t i = 0; i < text.size(); i += protocol::GbkCharWidth(text, i)) {
        // compare() takes at most what is left of the text, so a pattern running past the
        // end never matches.
        if (text.compare(i, pattern.size(), pattern) == 0) last = static_cast<int>(i);
    }
    return last;
}

}  // namespace ncferry::browser
