/*
 * Pins down conversion between GBK and UTF-8, and the search for where the whole characters of a
 * byte run end. Known texts are converted in both directions, and a sweep over the double-byte
 * range extends the round trip to pairs the known texts leave out. Malformed or unmappable input
 * must yield nullopt rather than partial text.
 */
#include "fileservice/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace ncferry::fileservice {
namespace {

struct TextCase {
    const char* name;
    std::string gbk;
    std::string utf8;
    // GoogleTest finds this friend by argument-dependent lookup, so a failure shows the case name
    // instead of raw bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class KnownTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(KnownTexts, ConvertBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
}

// MixedWithZero passes explicit lengths because a plain literal would end at the NUL: 4 is A, NUL
// and two GBK bytes, 5 is A, NUL and three UTF-8 bytes. TransferNote writes E as \x45, since a
// bare E after \xB4 would extend the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Gbk, KnownTexts,
    ::testing::Values(TextCase{"Empty", "", ""},
                      TextCase{"Ascii", "%DirList%%\\PRG\\", "%DirList%%\\PRG\\"},
                      TextCase{"Code", "\xB4\xFA\xC2\xEB", "代码"},
                      TextCase{"MixedWithZero", std::string("A\0\xB4\xFA", 4),
                               std::string("A\0代", 5)},
                      TextCase{"Euro", "\x80", "€"},
                      TextCase{"TransferNote",
                               "\xCA\xFD\xBE\xDD\xB4\xAB\xCA\xE4\xD6\xD0...... "
                               "==>\xB0\xB4\x45sc\xBC\xFC\xD6\xD5\xD6\xB9\xB4\xAB\xCA\xE4",
                               "数据传输中...... ==>按Esc键终止传输"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every two-byte character that converts at all comes back as the same two bytes.
TEST(Gbk, EveryDoubleByteCharacterRoundTripsExactly) {
    int converted = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const auto utf8 = GbkToUtf8(bytes);
            if (!utf8) continue;
            ++converted;
            ASSERT_EQ(Utf8ToGbk(*utf8), bytes) << std::hex << lead << ' ' << trail;
        }
    }
    // Pairs that do not convert are skipped above, so without this floor a converter that rejects
    // everything would pass. The loops try 126 * 191 = 24066 pairs.
    EXPECT_GT(converted, 21000);
}

TEST(Gbk, InvalidInputFailsWithoutOutput) {
    EXPECT_EQ(GbkToUtf8("\xB4"), std::nullopt);              // cut off inside a character
    EXPECT_EQ(GbkToUtf8("ab\xFF"), std::nullopt);            // no such byte
    EXPECT_EQ(Utf8ToGbk("\xC3"), std::nullopt);              // cut off UTF-8
    EXPECT_EQ(Utf8ToGbk("\xFF\xFE"), std::nullopt);          // not UTF-8 at all
    EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80"), std::nullopt);  // outside GBK's repertoire
}

TEST(Gbk, WholeCharsPrefixNeverSplitsACharacter) {
    // A lead byte claims the next byte even if that is ASCII: in \xB4, eight As, \xB4 the first A
    // is a trail byte, and the prefix is 1 + 8 = 9 because the last lead has no partner.
    struct {
        std::string text;
        std::size_t prefix;
    } const cases[] = {{"", 0},
                       {"abc", 3},
                       {"a\xB4\xFA", 3},
                       {"a\xB4", 1},
                       {"\xB4\xFA\xC2", 2},
                       {"\x80\xFF", 2},  // single bytes, valid or not, never wait for more
                       {"\xB4\x41\xB4", 2},
                       // Runs of ASCII long enough to be taken eight bytes at a time.
                       {"G01 X1.000 Y2.000\r\n", 19},
                       {"0123456789\xB4", 10},
                       {"01234567\xB4\xFA"
                        "01234567\xB4",
                        18},
                       {"\xB4"
                        "AAAAAAAA"
                        "\xB4",
                        9},
                       {"\xB4"
                        "AAAAAAAAA"
                        "\xB4\xFA",
                        12}};
    for (const auto& c : cases) EXPECT_EQ(GbkWholeCharsPrefix(c.text), c.prefix) << c.text;
}

}  // namespace
}  // namespace ncferry::fileservice
