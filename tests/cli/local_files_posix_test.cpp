// What get and put do to local files: never replace what is not theirs (a FIFO or device, a
// link, a file protected by its permissions), and never send a file that changes meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;

class LocalFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(root / "A.BIN", content);
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--udp", "127.0.0.1:0", "--root", root.path().string()});
    }
    ToolRun Run(std::vector<std::string> args) {
        std::vector<std::string> all = LinkArgs(Via::Udp, *sim);
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all);
    }
    int Leftovers() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(local.path()))
            n += e.path().filename().string().find(".ncferry-") != std::string::npos;
        return n;
    }

    const std::string content = Bytes(5000, 31);
    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

// A FIFO (like /dev/null, not a regular file) is written to, not replaced by a regular file.
TEST_F(LocalFiles, AFifoIsWrittenToNotReplaced) {
    const auto fifo = local / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadFile(fifo); });
    const auto r = Run({"get", "/A.BIN", fifo.string()});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, content);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(Leftovers(), 0);
}

// A link is followed to its file, which gets the content; the link stays a link.
TEST_F(LocalFiles, ALinkIsFollowed) {
    fs::create_directories(local / "real");
    WriteFile(local / "real" / "T.BIN", "older");
    fs::create_symlink("real/T.BIN", local / "link");
    fs::create_symlink(local / "real" / "NEW.BIN", local / "dangling");
    ASSERT_EQ(Run({"get", "/A.BIN", (local / "link").string()}).status, 0);
    ASSERT_EQ(Run({"get", "/A.BIN", (local / "dangling").string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(local / "link"));
    EXPECT_TRUE(fs::is_symlink(local / "dangling"));
    EXPECT_EQ(ReadFile(local / "real" / "T.BIN"), content);
    EXPECT_EQ(ReadFile(local / "real" / "NEW.BIN"), content);
}

// A file its permissions protect from this user (root's override aside) is left alone unless
// forced; forced, the new file keeps its mode and owner.
TEST_F(LocalFiles, AProtectedFileNeedsForce) {
    const auto target = local / "RO.BIN";
    WriteFile(target, "keep");
    ::chmod(target.c_str(), 0444);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 12345, 12345), 0);  // another user's file
    }

    const auto refused = Run({"get", "/A.BIN", target.string()});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(target), "keep");

    const auto forced = Run({"--force", "get", "/A.BIN", target.string()});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFile(target), content);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
    }
    EXPECT_EQ(Leftovers(), 0);
}

// A file that grows while it is sent does not reach the NC half old, half new.
TEST_F(LocalFiles, AFileThatChangesWhileSentIsRefused) {
    const auto source = local / "GROW.BIN";
    WriteFile(source, Bytes(4u << 20, 32));
    RunningTool tool([&] {
        std::vector<std::string> a = LinkArgs(Via::Udp, *sim);
        a.insert(a.end(), {"put", source.string(), "/GROW.BIN"});
        return a;
    }());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (sim->TraceLines().size() < 20) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::ofstream(source, std::ios::binary | std::ios::app) << "more";
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("changed while it was sent"), std::string::npos) << r.err;
    EXPECT_NE(sim->TraceLines().back().find(kAbortBlock), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "GROW.BIN"));
}

}  // namespace
}  // namespace ncferry::testing
