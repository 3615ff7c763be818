// UTF-8 as the memo counts it: malformed bytes one unit each, whatever the text holds.
#include <gtest/gtest.h>

#include <string>

#include "ui/memo.h"
#include "ui/utf8.h"

namespace ncferry::ui {
namespace {

// Runs malformed and extreme byte strings through MemoUnits and ToUtf16, so that the counted
// length and the converted text stay in step, then checks the way back through ToUtf8.
TEST(UiUtf8, MalformedBytesAreOneReplacementEach) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t units;
        std::u16string utf16;
    };
    // The literal is split after \x80 because the b that follows is a hex digit and would be read
    // into the escape. The last row is well formed and makes two units, a surrogate pair.
    const Case cases[] = {
        {"a lone continuation", "a\x80" "b", 3, u"a\uFFFDb"},
        {"a truncated sequence at the end", "a\xE5\xAE", 3, u"a\uFFFD\uFFFD"},
        {"an overlong slash", "\xC0\xAF", 2, u"\uFFFD\uFFFD"},
        {"a surrogate in UTF-8", "\xED\xA0\x80", 3, u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a GBK text", "\xB3\xCC\xD0\xF2", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", 2, u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MemoUnits(c.bytes), c.units);
        EXPECT_EQ(ToUtf16(c.bytes), c.utf16);
    }
    const std::string text = "N1 程序 \xF0\x9F\x98\x80\n";
    EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
    EXPECT_EQ(ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone surrogate
}

}  // namespace
}  // namespace ncferry::ui
