// The window's user state file on POSIX: where it lives, and how it is replaced: whole, through
// a link to the file the link names, with the old file's mode, its folder made private when
// missing, nothing left behind when it cannot be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/user_state.h"
#include "app_support.h"
#include "scoped_env.h"

namespace ncferry::app::testing {
namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(UserStateFile, LivesInTheUsersConfigurationFolder) {
    TempDir home;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (home / "xdg").string() + "//");
        EXPECT_EQ(UserStatePath(), (home / "xdg").string() + "/ncferry/ncferry-gui.state");
    }
    {
        // A relative XDG_CONFIG_HOME counts as not set: HOME's .config then.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
        ScopedEnv user("HOME", home.Path().string());
        EXPECT_EQ(UserStatePath(), home.Path().string() + "/.config/ncferry/ncferry-gui.state");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "");
        ScopedEnv user("HOME", "");
        EXPECT_EQ(UserStatePath(), "");
        std::string error;
        EXPECT_FALSE(UserState().Save(UserStatePath(), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(UserStateFile, ReplacedWholeWithItsModeAndThroughALink) {
    TempDir dir;
    const fs::path folder = dir / "config" / "ncferry";
    const fs::path file = folder / "ncferry-gui.state";
    UserState state;
    state.SetPair("preview-size", 800, 600);
    std::string error;
    ASSERT_TRUE(state.Save(file.string(), error)) << error;
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ReadBytes(file), state.Text());
    EXPECT_EQ(UserState::Load(file.string()).GetPair("preview-size", 0, 10000),
              (std::pair{800, 600}));

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    state.SetPair("preview-size", 640, 480);
    ASSERT_TRUE(state.Save(file.string(), error)) << error;
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(UserState::Load(file.string()).GetPair("preview-size", 0, 10000),
              (std::pair{640, 480}));

    // A link to a file kept elsewhere: the file is replaced, the link stays a link to it.
    const fs::path kept = dir / "dotfiles" / "state";
    fs::create_directories(kept.parent_path());
    WriteBytes(kept, "preview-size = 1 2\n");
    fs::remove(file);
    fs::create_symlink(kept, file);
    ASSERT_TRUE(state.Save(file.string(), error)) << error;
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(kept), state.Text());
    // Nothing else in either folder: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(kept.parent_path()), fs::directory_iterator()),
              1);
}

TEST(UserStateFile, NotWrittenWhereItCannotBe) {
    TempDir dir;
    // A file where the folder should be.
    WriteBytes(dir / "config", "not a folder");
    std::string error;
    UserState state;
    state.Set("preview-size", "1 2");
    EXPECT_FALSE(state.Save((dir / "config" / "ncferry" / "ncferry-gui.state").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(dir / "config"), "not a folder");
    // A FIFO in the file's place: refused at once, never waited on, and read as no state.
    const fs::path fifo = dir / "fifo.state";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(state.Save(fifo.string(), error));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(UserState::Load(fifo.string()).Get("preview-size"), std::nullopt);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Keys and values that could not be read back as they were are not kept.
TEST(UserStateFile, KeepsOnlyWhatReadsBack) {
    UserState state;
    state.Set("preview-size", "1 2");
    state.Set("bad key", "x");
    state.Set("", "x");
    state.Set("two-lines", "a\nb = c");
    state.Set("later", "a = b # not a comment");
    const UserState back = UserState::Parse(state.Text());
    EXPECT_EQ(back.Get("preview-size"), "1 2");
    EXPECT_EQ(back.Get("bad key"), std::nullopt);
    EXPECT_EQ(back.Get("two-lines"), std::nullopt);
    EXPECT_EQ(back.Get("later"), "a = b # not a comment");
    EXPECT_EQ(back.Text(), state.Text());
}

}  // namespace
}  // namespace ncferry::app::testing
