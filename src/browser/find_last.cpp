#include "browser/find_last.h"

namespace ncferry::browser {

int FindLast(std::string_view text, std::string_view pattern) {
    for (std::size_t start = text.size(); start-- > 0;) {
        // compare() takes at most what is left of the text, so a pattern running past the
        // end never matches.
        if (text.compare(start, pattern.size(), pattern) == 0) return static_cast<int>(start);
    }
    return -1;
}

}  // namespace ncferry::browser
