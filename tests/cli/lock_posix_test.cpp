// One owner per NC: two programs of this workstation never talk to one NC at once. The second
// fails with exit 4 and says who holds it, or waits with --wait; nothing is interleaved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

class Lock : public ::testing::TestWithParam<Via> {
  protected:
    void SetUp() override {
        fs::create_directories(root / "PRG");
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--udp", "127.0.0.1:0", "--pty", "--root", root.path().string()});
    }
    std::vector<std::string> Args(std::vector<std::string> rest) const {
        std::vector<std::string> all = LinkArgs(GetParam(), *sim);
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }
    // Large enough to be under way for a while (a pseudo-terminal runs at no line speed).
    static constexpr std::size_t kSize = 4u << 20;

    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

TEST_P(Lock, ASecondProgramIsRefusedOrWaits) {
    const std::string a = Bytes(kSize, 1);
    const std::string b = Bytes(kSize, 2);
    WriteFile(root / "PRG" / "A.BIN", a);
    WriteFile(root / "PRG" / "B.BIN", b);
    RunningTool first(Args({"get", "/PRG/A.BIN", (local / "A.BIN").string()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (sim->TraceLines().size() < 5) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    const auto refused = RunTool(Args({"ls", "/PRG"}));
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_NE(refused.err.find("ncferry: NC busy: held by process "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(" (ncferry get /PRG/A.BIN "), std::string::npos) << refused.err;

    const auto waited = RunTool(Args({"--wait", "120", "get", "/PRG/B.BIN", (local / "B.BIN").string()}));
    EXPECT_EQ(waited.status, 0) << waited.err;
    // A wait is never silent: it says whom it waits for.
    EXPECT_NE(waited.err.find("ncferry: waiting up to 120 s for process "), std::string::npos)
        << waited.err;
    EXPECT_NE(waited.err.find(" (ncferry get /PRG/A.BIN "), std::string::npos) << waited.err;
    const auto firstRun = first.Wait();
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_EQ(ReadFile(local / "A.BIN"), a);
    EXPECT_EQ(ReadFile(local / "B.BIN"), b);
    // Neither broke into the other's transfer.
    EXPECT_EQ(CountLines(sim->TraceLines(), "interrupts="), 0);
}

// A lock folder that cannot be used is named, with why, before anything is sent.
TEST_P(Lock, AnUnusableLockFolderIsNamed) {
    WriteFile(local / "plain", "x");
    const struct {
        fs::path folder;
        const char* why;
    } cases[] = {{local / "plain", ": not a folder"},
                 {local / "plain" / "below", ": Not a directory"}};
    for (const auto& c : cases) {
        const std::string before = std::getenv("NCFERRY_LOCK_DIR");
        ::setenv("NCFERRY_LOCK_DIR", c.folder.c_str(), 1);
        const auto r = RunTool(Args({"ls", "/PRG"}));
        ::setenv("NCFERRY_LOCK_DIR", before.c_str(), 1);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.err, "ncferry: no folder for the NC's lock: NCFERRY_LOCK_DIR=" +
                             c.folder.string() + c.why + "\n");
    }
    EXPECT_TRUE(sim->TraceLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, Lock, ::testing::Values(Via::Udp, Via::Pty), ViaName);

}  // namespace
}  // namespace ncferry::testing
