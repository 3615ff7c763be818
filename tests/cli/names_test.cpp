// The tool's checks that need no NC: names the NC can hold, patterns against listed names,
// names from a listing as local file names, and the progress line's fit to the terminal.
#include <gtest/gtest.h>

#include <string>

#include "cli/nc_names.h"
#include "cli/progress_bar.h"

namespace ncferry::cli {
namespace {

// What a listing can show can be sent back: a name field of 9 bytes and an extension field
// of 6, each full when it holds no zero; a directory shows its name field alone.
TEST(NcNames, WhatTheNcCannotHold) {
    struct Case {
        std::string name;  // the NC's code page
        bool directory;
        const char* problem;  // a part of the reason; nullptr: the NC holds it
    } cases[] = {
        {"O0001.NC", false, nullptr},
        {"PROGRAM01.NC", false, nullptr},
        {"ABCDEFGHI.ABCDEF", false, nullptr},
        {"PRG", true, nullptr},
        {"PROGRAMS1", true, nullptr},
        {"A B.NC", false, nullptr},
        {"A.B.C", false, nullptr},
        {"ABCDEFGHI", false, nullptr},
        {"ABCDEFGH.B.NC", false, nullptr},  // name field "ABCDEFGH", extension "B.NC"
        {".NC", false, nullptr},
        {"A\t.NC", false, nullptr},
        {"\xD5\x5C" "A.NC", false, nullptr},  // 誠: a backslash byte inside a character
        {"ABCDEFGHIJ.NC", false, "a name of 10 bytes"},
        {"ABCDEFGHIJ", false, "a name of 10 bytes"},
        {"A.ABCDEFG", false, "an extension of 7 bytes"},
        {"PROGRAMS12", true, "a name of 10 bytes"},
        {"AB.CDEFGHIJ", true, "a name of 11 bytes"},
        {"A*.NC", false, "wildcard"},
        {"A?.NC", false, "wildcard"},
        {"", false, "empty"},
        {"A\\B", false, "separator"},
        {"A/B", true, "separator"},
        {"A\xFF", false, "no character"},
        {std::string("A\0B", 3), false, "zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = NcNameProblem(c.name, c.directory);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

TEST(NcNames, PatternsMatchWholeCharacters) {
    struct Case {
        const char* pattern;
        std::string name;
        bool matches;
    } cases[] = {
        {"*.NC", "O1.NC", true},        {"*.NC", "O1.CNC", false},
        {"?.CNC", "A.CNC", true},       {"?.CNC", "AB.CNC", false},
        {"*", "", true},                {"A*B*C", "AXXBYYC", true},
        {"A*B*C", "AXXBYY", false},     {"**", "X", true},
        // One ? takes a two-byte GBK character whole, whatever its second byte.
        {"?A.NC", "\xD5\x5C" "A.NC", true},
        {"\xD5\x5C*", "\xD5\x5C" "X", true},
        {"*\\*", "\xD5\x5C" "X", false},
        {"*A*A*A*A*A*A*B", std::string(64, 'A'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
    }
    EXPECT_TRUE(HasPattern("A*.NC"));
    EXPECT_FALSE(HasPattern("A.NC"));
}

TEST(NcNames, ListedNamesThatCannotBeLocalFiles) {
    for (const char* bad : {"", ".", "..", "../ETC", "A/B", "A\nB", "\x7f"}) {
        EXPECT_TRUE(LocalNameProblem(bad)) << bad;
    }
    for (const char* good : {"A.NC", "..X", "誠A.NC"}) EXPECT_FALSE(LocalNameProblem(good)) << good;
}

TEST(ProgressLine, FitsTheTerminalAndShowsRateAndTimeLeft) {
    const std::string line = ProgressBar::Line("O0001.NC", 512 * 1024, 1024 * 1024, 2.0, 80);
    EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(line.rfind("O0001.NC [", 0), 0u) << line;
    EXPECT_NE(line.find("50% 512.0 KiB/1.0 MiB 256.0 KiB/s ETA 0:02"), std::string::npos) << line;
    // Narrow terminals drop the bar first, and never get more than their width.
    for (const int width : {20, 40, 60}) {
        const std::string narrow =
            ProgressBar::Line(std::string(100, 'N'), 10, 100, 1.0, width);
        EXPECT_LE(static_cast<int>(narrow.size()), width - 1) << narrow;
    }
    EXPECT_NE(ProgressBar::Line("X", 100, 100, 4.0, 80).find("in 0:04"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::cli
