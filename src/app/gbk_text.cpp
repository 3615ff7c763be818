/*
 * Converts text between GBK and UTF-8: strictly for storing, leniently for display, where text
 * that fails as a whole is retried character by character.
 */
#include "app/gbk_text.h"

#include "fileservice/gbk.h"

namespace ncferry::app {

std::string GbkDisplayText(std::string_view gbk) {
    if (auto utf8 = fileservice::GbkToUtf8(gbk)) return *utf8;
    std::string out;
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        // A lead byte, 0x81 to 0xFE, is tried with its follower; as the last byte it is tried
        // alone.
        const std::size_t width = (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (auto one = fileservice::GbkToUtf8(gbk.substr(i, width))) {
            out += *one;
            i += width;
        } else {
            // Only the offending byte goes; what follows it may well be whole.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::optional<std::string> ToGbk(std::string_view text) {
    return fileservice::Utf8ToGbk(text);
}

}  // namespace ncferry::app
