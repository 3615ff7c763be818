// The window's settings file and its --dnc option.
#include <gtest/gtest.h>

#include <ostream>

#include "app/options.h"
#include "app/window_settings.h"
#include "fileservice/local_file.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

// Checks how settings text becomes a WindowSettings, where the file is looked for, which files are
// loaded and what --dnc does. A table of cases goes through ParseWindowSettings, which needs no
// file; separate tests cover the wording of notes and the on-stall command. The loading test
// writes real files in a temporary folder and tells a missing file from a refused one by the
// number of notes.
struct SettingsCase {
    const char* name;
    std::string text;
    bool dnc;
    std::int64_t stallAfterMs;
    std::int64_t idleAfterMs;
    std::size_t notes;
    // GoogleTest finds this by argument lookup and prints the case's name on a failure instead of
    // the struct's raw bytes.
    friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsText : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsText, Parses) {
    const SettingsCase& c = GetParam();
    const WindowSettings s = ParseWindowSettings(c.text);
    EXPECT_EQ(s.dnc, c.dnc);
    EXPECT_EQ(s.stallAfterMs, c.stallAfterMs);
    EXPECT_EQ(s.idleAfterMs, c.idleAfterMs);
    EXPECT_EQ(s.notes.size(), c.notes);
}

// Times are written in seconds and kept in milliseconds: stall-after = 5 gives 5000. Unset keys
// keep 30000 for the stall and 0 for idle. A refused line adds one note and leaves its setting
// alone, so the five bad lines give five notes while the sixth, 86400, still counts as 86400000.
// 86400 is the largest stall time taken; 86401 falls back to 30000.
INSTANTIATE_TEST_SUITE_P(
    Window, SettingsText,
    ::testing::Values(
        SettingsCase{"Empty", "", false, 30000, 0, 0},
        SettingsCase{"All", "dnc = on\nstall-after = 5\nidle-after = 600\n", true, 5000, 600000, 0},
        SettingsCase{"CommentsBlanksAndCrLf", "# shop\r\n\r\n  dnc=yes   # DNC cell\r\n", true, 30000, 0, 0},
        SettingsCase{"Off", "dnc = off\nstall-after = 0\n", false, 0, 0, 0},
        SettingsCase{"LaterLineWins", "dnc = on\ndnc = off\n", false, 30000, 0, 0},
        SettingsCase{"BadLinesAreNotedOthersCount",
                     "dnc = maybe\nstall-after = -1\nidle-after = 1.5\ncolour = red\njust words\n"
                     "stall-after = 86400\n",
                     false, 86400000, 0, 5},
        SettingsCase{"TooLong", "stall-after = 86401\n", false, 30000, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, NotesNameTheFileAndLine) {
    const WindowSettings s = ParseWindowSettings("dnc = on\ncolour = red\n", "/x/ncferry-gui.conf");
    // Must stop here on another count, since notes[0] is read next.
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0], "/x/ncferry-gui.conf:2: unknown key \"colour\"");
}

// The command is the rest of its line, "#" and quotes included; a commented-out one is none.
TEST(SettingsFile, OnStallTakesTheWholeLine) {
    EXPECT_EQ(ParseWindowSettings("on-stall = page \"cell 4\" http://pager/#ops  \n").onStall,
              "page \"cell 4\" http://pager/#ops");
    EXPECT_EQ(ParseWindowSettings("  on-stall=logger alarm\r\n").onStall, "logger alarm");
    EXPECT_EQ(ParseWindowSettings("# on-stall = rm -rf /\n").onStall, "");
    // Here the # belongs to the dnc line and starts a comment, so the on-stall after it is no
    // setting.
    EXPECT_EQ(ParseWindowSettings("dnc = on # on-stall = x\n").onStall, "");
}

TEST(SettingsFile, LivesBesideTheDeviceTable) {
    EXPECT_EQ(SettingsPathBeside("IpAddr.dat"), "ncferry-gui.conf");
    EXPECT_EQ(SettingsPathBeside("/shop/cell4/IpAddr.dat"), "/shop/cell4/ncferry-gui.conf");
    // Where a backslash separates folders, as the file dialogs and the start folder give it.
    if (fileservice::IsLocalSeparator('\\')) {
        EXPECT_EQ(SettingsPathBeside("C:\\shop\\IpAddr.dat"), "C:\\shop\\ncferry-gui.conf");
    }
}

// Missing: the defaults. A folder and a file larger than a settings file are refused with a
// note, and the defaults apply.
TEST(SettingsFile, LoadsOnlyASmallRegularFile) {
    TempDir dir;
    const WindowSettings missing = LoadWindowSettings((dir / "none.conf").string());
    EXPECT_FALSE(missing.dnc);
    EXPECT_TRUE(missing.notes.empty());

    WriteBytes(dir / "ok.conf", "dnc = on\n");
    EXPECT_TRUE(LoadWindowSettings((dir / "ok.conf").string()).dnc);

    fs::create_directories(dir / "folder.conf");
    // The setting comes first, so a loader that read only the allowed part of the file would turn
    // dnc on and fail here.
    WriteBytes(dir / "big.conf", "dnc = on\n" + std::string(kMaxSettingsBytes, '#'));
    for (const char* name : {"folder.conf", "big.conf"}) {
        const WindowSettings s = LoadWindowSettings((dir / name).string());
        EXPECT_FALSE(s.dnc) << name;
        EXPECT_EQ(s.notes.size(), 1u) << name;
    }
}

TEST(DncOption, ShowsTheDncButtons) {
    const ParsedOptions on = ParseOptions({"--dnc", "--nc-port", "5020"});
    ASSERT_TRUE(std::holds_alternative<AppOptions>(on));
    EXPECT_TRUE(std::get<AppOptions>(on).dnc);
    const ParsedOptions off = ParseOptions({});
    ASSERT_TRUE(std::holds_alternative<AppOptions>(off));
    EXPECT_FALSE(std::get<AppOptions>(off).dnc);
    // The option is a bare switch: with a value attached, parsing yields the string alternative
    // instead of options.
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseOptions({"--dnc=on"})));
    EXPECT_NE(std::string(kUsage).find("--dnc"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::app::testing
