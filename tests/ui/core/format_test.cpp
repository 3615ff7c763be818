// The window's texts with placeholders, its numbers, and its file dialogs' filters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/format.h"
#include "ui/platform.h"

namespace ncferry::ui {
namespace {

// A placeholder is a percent sign and one digit from 1 to 9, so "%10" is the first argument
// followed by a 0. One without an argument stays as written, and a doubled percent sign gives a
// single one.
TEST(UiFormat, PlaceholdersTakeTheirArgumentsOnce) {
    struct Case {
        const char* pattern;
        std::vector<std::string_view> args;
        std::string text;
    };
    const Case cases[] = {
        {"%1 of %2", {"3", "10"}, "3 of 10"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1 and %1", {"x"}, "x and x"},
        {"100%%", {}, "100%"},
        {"%3 has no argument", {"a"}, "%3 has no argument"},
        {"a lone % and a trailing %", {}, "a lone % and a trailing %"},
        {"%1", {"%2"}, "%2"},  // arguments are not searched again
        {"%0 %a", {"x"}, "%0 %a"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
        {"%10", {"one"}, "one0"},
        {"发送 %1 字节", {"512"}, "发送 512 字节"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string text;
        // Format gets its arguments as a braced list, so each length is spelled out here. The
        // default branch reads args[0] to args[8]: a new case needs none, one, two or at least
        // nine arguments.
        switch (c.args.size()) {
            case 0: text = Format(c.pattern, {}); break;
            case 1: text = Format(c.pattern, {c.args[0]}); break;
            case 2: text = Format(c.pattern, {c.args[0], c.args[1]}); break;
            default:
                text = Format(c.pattern, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4],
                                          c.args[5], c.args[6], c.args[7], c.args[8]});
        }
        EXPECT_EQ(text, c.text);
    }
}

TEST(UiFormat, NumbersInTheCLocalesForm) {
    EXPECT_EQ(Number(0), "0");
    EXPECT_EQ(Number(-42), "-42");
    EXPECT_EQ(Number(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(Number(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(Number(3u), "3");
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding to no decimals keeps the sign, giving "-0", and a negative count acts as 0. Asking
    // for 40 decimals yields 17.
    const Case cases[] = {
        {12.3456, 3, "12.346"}, {-0.5, 0, "-0"},     {2.5, 1, "2.5"},
        {1e20, 2, "100000000000000000000.00"},     {7, -1, "7"},
        {0.1, 40, "0.10000000000000001"},  // no more digits than a double holds
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.value, c.decimals), c.text) << c.value;
}

// Texts and patterns alternate between the bars. A last text without a pattern gets "*", a closing
// bar adds no entry, and an empty filter gives an empty list.
TEST(UiFilter, PairsOfTextAndPatterns) {
    struct Case {
        const char* filter;
        std::vector<FilterEntry> entries;
    };
    const Case cases[] = {
        {"NC files|*.cnc;*.nc|All|*.*", {{"NC files", "*.cnc;*.nc"}, {"All", "*.*"}}},
        {"Text|*.txt", {{"Text", "*.txt"}}},
        {"Text|*.txt|Any", {{"Text", "*.txt"}, {"Any", "*"}}},
        {"Any", {{"Any", "*"}}},
        {"Text|*.txt|", {{"Text", "*.txt"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::vector<FilterEntry> entries = ParseFilter(c.filter);
        // Stops the test on a wrong count, since the loop indexes both lists by the size of the
        // first.
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].text, c.entries[i].text);
            EXPECT_EQ(entries[i].patterns, c.entries[i].patterns);
        }
    }
}

}  // namespace
}  // namespace ncferry::ui
