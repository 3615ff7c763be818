// Stops of the tool: Ctrl-C, SIGTERM and SIGHUP at every moment of a transfer or a DNC run,
// against an NC that answers, one that falls silent and one in feed hold. A stop is bounded:
// a wait on a silent NC ends at its next failed attempt, the abort block gets the normal
// retries, and a second signal ends the tool at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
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
using Clock = std::chrono::steady_clock;

// Far beyond any stop's bound, yet short of a test that hangs: the figures themselves are
// printed by bench/stop_bench.
constexpr auto kStopLimit = std::chrono::seconds(15);

class Stop : public ::testing::TestWithParam<Via> {
  protected:
    void Start(std::vector<std::string> args) {
        fs::create_directories(root / "PRG");
        args.insert(args.end(), {"--udp", "127.0.0.1:0", "--pty", "--root", root.path().string(),
                                 "--dnc-out", (local / "taken.nc").string()});
        sim = std::make_unique<SimProcess>(args);
    }
    std::vector<std::string> Args(std::vector<std::string> rest) const {
        std::vector<std::string> all = LinkArgs(GetParam(), *sim);
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }
    // Waits until the NC has seen `count` requests with `part` in their trace line.
    void Await(const std::string& part, int count) {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (CountLines(sim->TraceLines(), part) < count) {
            ASSERT_LT(Clock::now(), deadline) << "never saw " << count << " x " << part;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Temporary files a get left in the local folder.
    int Leftovers() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(local.path()))
            n += e.path().filename().string().find(".ncferry-") != std::string::npos;
        return n;
    }

    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

// The first signal of each kind ends a get with the abort block and 128 + its number; the
// file that was there stays, and no temporary file is left.
TEST_P(Stop, EachSignalEndsAGetWithTheAbortBlock) {
    Start({});
    WriteFile(root / "PRG" / "BIG.BIN", Bytes(4u << 20, 3));
    const struct {
        int signal;
        int status;
        const char* note;  // what ends the tool at once, as the stop note says it
    } cases[] = {{SIGINT, 130, "(press Ctrl-C again to end at once)"},
                 {SIGTERM, 143, "(on SIGTERM; a second SIGTERM or Ctrl-C ends at once)"},
                 {SIGHUP, 129, "(on a signal; a second signal or Ctrl-C ends at once)"}};
    int aborts = 0;
    for (const auto& c : cases) {
        const auto target = local / "BIG.BIN";
        WriteFile(target, "older");
        const auto before = sim->TraceLines().size();
        RunningTool tool(Args({"get", "/PRG/BIG.BIN", target.string()}));
        Await("block=", static_cast<int>(before) + 20);
        tool.Signal(c.signal);
        const auto r = tool.Wait();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("stopped: the transfer was broken off with the abort block"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(std::string("stopping: the abort block goes out ") + c.note),
                  std::string::npos)
            << r.err;
        const auto lines = sim->TraceLines();
        EXPECT_EQ(CountLines(lines, kAbortBlock), ++aborts);
        EXPECT_NE(lines.back().find(kAbortBlock), std::string::npos);
        EXPECT_EQ(ReadFile(target), "older");
        EXPECT_EQ(Leftovers(), 0);
    }
}

// With the largest retry count against an NC that fell silent, Ctrl-C ends the wait at its
// next failed attempt; the abort block gets the normal retries, and the tool ends in seconds,
// not in hours.
TEST_P(Stop, CtrlCCutsAWaitOnASilentNcShort) {
    Start({"--silent-from", "4"});  // the header and two blocks, then nothing
    WriteFile(root / "PRG" / "BIG.BIN", Bytes(100000, 4));
    RunningTool tool(
        Args({"--retries", "65535", "--timeout", "100", "get", "/PRG/BIG.BIN",
              (local / "BIG.BIN").string()}));
    Await("block=3 ", 3);  // block 3 goes unanswered, again and again
    const auto stopped = Clock::now();
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_LT(Clock::now() - stopped, kStopLimit);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("stopped: the NC did not take the abort block"), std::string::npos)
        << r.err;
    // The abort block was offered with the stop's retries: 5 on the serial line, 10 over UDP.
    EXPECT_EQ(CountLines(sim->TraceLines(), kAbortBlock), GetParam() == Via::Udp ? 11 : 6);
    EXPECT_FALSE(fs::exists(local / "BIG.BIN"));
    EXPECT_EQ(Leftovers(), 0);
}

// A stop of a run of many files is always summed up, wherever it comes: while the listing
// waits on a silent NC, or among the files.
TEST_P(Stop, AStoppedRunOfManyFilesSaysHowFarItGot) {
    const struct {
        std::vector<std::string> sim;
        const char* await;  // in the trace, before the signal
        int seen;
        const char* says;
    } cases[] = {{{"--silent-from", "1"}, "text=%DirList%", 1, "ncferry: stopped before any file was done"},
                 {{}, "block=0 ", 6, "ncferry: stopped after "}};
    for (const auto& c : cases) {
        Start(c.sim);
        fs::create_directories(root / "MANY");
        for (int i = 0; i < 200; ++i) WriteFile(root / "MANY" / ("F" + std::to_string(i) + ".NC"), Bytes(3000, i));
        const fs::path out = local / "out";
        RunningTool tool(Args({"--timeout", "100", "get", "-r", "/MANY", out.string()}));
        Await(c.await, c.seen);
        tool.Signal(SIGINT);
        const auto r = tool.Wait();
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        fs::remove_all(out);
        sim.reset();
    }
}

// A second signal while the stop still waits on the NC ends the tool at once.
TEST_P(Stop, SecondSignalEndsAtOnceAndLeavesNoTemporaryFile) {
    Start({"--silent-from", "3"});
    WriteFile(root / "PRG" / "BIG.BIN", Bytes(100000, 5));
    RunningTool tool(Args({"--retries", "65535", "--timeout", "200", "get", "/PRG/BIG.BIN",
                           (local / "BIG.BIN").string()}));
    Await("block=2 ", 2);
    tool.Signal(SIGTERM);
    // Two signals of a kind pending at once are one; the second comes while the first is
    // being acted on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tool.Signal(SIGTERM);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_NE(r.err.find("ending at once"), std::string::npos) << r.err;
    EXPECT_EQ(Leftovers(), 0);
}

TEST_P(Stop, CtrlCDuringAPutAgainstASilentNcEnds) {
    Start({"--silent-from", "3"});
    const auto source = local / "P.BIN";
    WriteFile(source, Bytes(100000, 6));
    RunningTool tool(Args({"--retries", "65535", "--timeout", "100", "put", source.string()}));
    Await("block=2 ", 3);
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_GE(CountLines(sim->TraceLines(), kAbortBlock), 1);
}

// A DNC run against an NC that falls silent: the first Ctrl-C gives the exchange under way
// the normal retries at once, so the run ends within them instead of 1,800.
TEST_P(Stop, DncStopAgainstASilentNcEndsWithinTheNormalRetries) {
    Start({"--silent-from", "3"});  // the header and block 1, then nothing
    WriteFile(local / "A.NC", std::string(2000, 'G'));
    RunningTool tool(Args({"dnc", (local / "A.NC").string()}));
    Await("block=2 ", 2);
    const auto stopped = Clock::now();
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_LT(Clock::now() - stopped, kStopLimit);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("stopped: the NC did not answer"), std::string::npos) << r.err;
    // Block 2 was under way: it ran out of the normal retries (5 serial, 5 by --retries on
    // UDP); no abort block could follow a failed exchange.
    EXPECT_LE(CountLines(sim->TraceLines(), "block=2 "), 12);
}

// Feed hold: the NC takes neither the next block nor the abort block. The first Ctrl-C
// offers the abort block again and again, the second ends the tool at once.
TEST_P(Stop, DncSecondCtrlCEndsAFeedHoldAtOnce) {
    Start({"--dnc-hold", "2"});
    WriteFile(local / "A.NC", std::string(2000, 'H'));
    RunningTool tool(Args({"dnc", (local / "A.NC").string()}));
    Await("block=2 ", 3);
    tool.Signal(SIGINT);
    Await(kAbortBlock, 3);
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("stopping: the abort block goes out next"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ending at once"), std::string::npos) << r.err;
}

// Ctrl-C while the last block is already out: the run completes, and nothing claims an abort
// block went out.
TEST_P(Stop, DncCtrlCAfterTheLastBlockIsNoAbort) {
    // The reply to the last block (request 3) comes 400 ms late.
    Start({"--fault", "delay@3", "--fault-delay", "400"});
    const std::string program(300, 'L');
    WriteFile(local / "A.NC", program);
    RunningTool tool(Args({"dnc", (local / "A.NC").string()}));
    Await("block=2 ", 1);
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("abort block was"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the whole program was sent"), std::string::npos) << r.err;
    EXPECT_EQ(CountLines(sim->TraceLines(), kAbortBlock), 0);
    EXPECT_EQ(ReadFile(local / "taken.nc"), program);
}

INSTANTIATE_TEST_SUITE_P(Links, Stop, ::testing::Values(Via::Udp, Via::Pty), ViaName);

}  // namespace
}  // namespace ncferry::testing
