// The window's settings file as POSIX keeps it: its mode bits, and what is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "app/window_settings.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

// A command the window will run comes only from a file no one else can write.
TEST(SettingsFile, OnStallOnlyFromAFileOthersCannotWrite) {
    TempDir dir;
    const fs::path file = dir / "ncferry-gui.conf";
    WriteBytes(file, "dnc = on\non-stall = logger alarm\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const WindowSettings mine = LoadWindowSettings(file.string());
    EXPECT_EQ(mine.onStall, "logger alarm");
    EXPECT_TRUE(mine.notes.empty());
    for (const mode_t mode : {0664, 0646}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const WindowSettings open = LoadWindowSettings(file.string());
        EXPECT_EQ(open.onStall, "") << mode;
        EXPECT_TRUE(open.dnc) << "the other settings still count";
        ASSERT_EQ(open.notes.size(), 1u);
        EXPECT_NE(open.notes[0].find("on-stall ignored"), std::string::npos) << open.notes[0];
    }
}

// A FIFO in the file's place is refused at once, without waiting for a writer.
TEST(SettingsFile, AFifoIsNotWaitedOn) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.conf").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const WindowSettings s = LoadWindowSettings((dir / "fifo.conf").string());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(s.dnc);
    EXPECT_EQ(s.notes.size(), 1u);
}

}  // namespace
}  // namespace ncferry::app::testing
