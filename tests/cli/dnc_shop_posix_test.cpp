// DNC as a shop runs it from the tool: a restart from a line with its preamble, the transfer
// log every operation leaves, and the stall alarm with the user's command. The real ncferry
// against the real ncferry-sim.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kProgram =
    "%\nO0001\nG21 G90 G54\nT1 M06\nS8000 M03\nM08\nG0 X0 Y0\nG43 H1 Z25.\nG1 Z-1. F300\n"
    "X50.\nY50.\nX0\nY0\nG0 Z25.\nM30\n%\n";

class DncShop : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--udp", "127.0.0.1:0", "--root", root.path().string(),
                                         "--dnc-out", (local / "taken.nc").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(args);
        WriteFile(local / "P.NC", kProgram);
    }
    std::vector<std::string> Args(std::vector<std::string> args) {
        std::vector<std::string> all = {"--net", "127.0.0.1", "--port",
                                        std::to_string(sim->UdpPort()), "--log",
                                        (local / "log.jsonl").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    ToolRun Run(std::vector<std::string> args) { return RunTool(Args(args), local.path().string()); }
    std::vector<json> Log() {
        std::vector<json> records;
        std::istringstream in(ReadFile(local / "log.jsonl"));
        for (std::string line; std::getline(in, line);) records.push_back(json::parse(line));
        return records;
    }

    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(DncShop, RestartSendsThePreambleThenTheRestAndIsLogged) {
    Start();
    // Without --yes and without a terminal to ask on, nothing is sent.
    const auto unconfirmed = Run({"dnc", "--from-line", "11", "P.NC"});
    EXPECT_EQ(unconfirmed.status, 2);
    EXPECT_NE(unconfirmed.err.find("G0 X50.0 Y0.0 (RESTART)"), std::string::npos)
        << unconfirmed.err;
    EXPECT_TRUE(sim->TraceLines().empty());

    const auto r = Run({"dnc", "--from-line", "11", "--yes", "P.NC"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading % keeps its place (sent as CR); the preamble restores the modal state and
    // approaches over where line 10 ended; then line 11 on.
    EXPECT_EQ(ReadFile(local / "taken.nc"),
              "\r\nG21 (RESTART)\nG54 (RESTART)\nT1 M06 (RESTART)\nS8000 M03 (RESTART)\n"
              "M08 (RESTART)\nG90 G0 G43 H1 Z25.0 (RESTART)\nG0 X50.0 Y0.0 (RESTART)\n"
              "G1 Z-1.0 F300.0 (RESTART)\nY50.\nX0\nY0\nG0 Z25.\nM30\n%\n");

    // Inside a drilling cycle: refused, with a line that can be restarted.
    WriteFile(local / "D.NC", "G21 G90\nG0 X0 Y0 Z10.\nF100\nG81 X10. Y10. Z-5. R2.\nX20.\nX30.\nG80\nG0 Z50.\nM30\n");
    const auto cycle = Run({"dnc", "--from-line", "6", "--yes", "D.NC"});
    EXPECT_EQ(cycle.status, 2);
    EXPECT_NE(cycle.err.find("--from-line "), std::string::npos) << cycle.err;

    const auto records = Log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["op"], "dnc-restart");
    EXPECT_EQ(records[0]["restartLine"], 11);
    EXPECT_EQ(records[0]["ok"], true);
    EXPECT_EQ(records[0]["port"], sim->UdpPort());
}

// The program plunges at F200 and cuts at F900: the restart plunges at F200 and takes the
// cutting feed back after it; --plunge-feed gives another; one that is no feed is refused.
TEST_F(DncShop, RestartPlungesAtThePlungeFeed) {
    Start();
    WriteFile(local / "F.NC",
              "G21 G90 G54\nG0 X0 Y0 Z5.\nG1 Z-3.000 F200.0\nG1 X40. F900.\nY20.\nX0\nG0 Z5.\nM30\n");
    const auto own = Run({"dnc", "--from-line", "5", "--yes", "F.NC"});
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_NE(own.err.find("G1 Z-3.0 F200.0 (RESTART)\nF900.0 (RESTART)\n"), std::string::npos) << own.err;
    const auto given = Run({"dnc", "--from-line", "5", "--plunge-feed", "60", "--yes", "F.NC"});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.err.find("G1 Z-3.0 F60.0 (RESTART)\nF900.0 (RESTART)\n"), std::string::npos) << given.err;
    EXPECT_EQ(ReadFile(local / "taken.nc"),
              "G21 (RESTART)\nG54 (RESTART)\nG90 G0 Z5.0 (RESTART)\nG0 X40.0 Y0.0 (RESTART)\n"
              "G1 Z-3.0 F200.0 (RESTART)\nF900.0 (RESTART)\nY20.\nX0\nG0 Z5.\nM30\n"
              "G21 (RESTART)\nG54 (RESTART)\nG90 G0 Z5.0 (RESTART)\nG0 X40.0 Y0.0 (RESTART)\n"
              "G1 Z-3.0 F60.0 (RESTART)\nF900.0 (RESTART)\nY20.\nX0\nG0 Z5.\nM30\n");
    for (const char* bad : {"0", "-5", "fast", "nan", "2e6"}) {
        const auto refused = Run({"dnc", "--from-line", "5", "--plunge-feed", bad, "--yes", "F.NC"});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("--plunge-feed"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(Run({"ls", "--plunge-feed", "60"}).status, 2);
}

TEST_F(DncShop, EveryFileOperationLeavesARecord) {
    Start();
    fs::create_directories(root / "PRG");
    EXPECT_EQ(Run({"put", "P.NC", "/PRG/"}).status, 0);
    EXPECT_EQ(Run({"get", "/PRG/P.NC", "back.nc"}).status, 0);
    EXPECT_EQ(Run({"get", "/PRG/NOPE.NC", "x"}).status, 1);
    EXPECT_EQ(Run({"mkdir", "/NEW"}).status, 0);
    EXPECT_EQ(Run({"rmdir", "/NEW"}).status, 0);
    EXPECT_EQ(Run({"rm", "/PRG/P.NC"}).status, 0);
    EXPECT_EQ(Run({"dnc", "P.NC"}).status, 0);
    EXPECT_EQ(Run({"ls"}).status, 0);  // reads nothing a record is for

    const auto records = Log();
    std::vector<std::string> ops;
    for (const auto& r : records) ops.push_back(r["op"]);
    EXPECT_EQ(ops, (std::vector<std::string>{"put", "get", "get", "mkdir", "rmdir", "rm", "dnc"}));
    EXPECT_EQ(records[1]["bytes"], std::string(kProgram).size());
    EXPECT_EQ(records[1]["sha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(records[0]["sha256"], records[1]["sha256"]);
    EXPECT_EQ(records[2]["code"], 0xE2);
    EXPECT_EQ(records[2]["ok"], false);
    EXPECT_EQ(records[6]["lineReached"], 17);

    // The table, filtered.
    const auto table = Run({"log", "--since", "1h"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("mkdir"), std::string::npos) << table.out;
    EXPECT_EQ(Run({"log", "--nc", "10.9.9.9"}).out, "");
    EXPECT_EQ(Run({"log", "--since", "yesterday-ish"}).status, 2);

    // A torn last line (a crash in mid-write) is skipped with a note; the rest stays.
    {
        std::ofstream(local / "log.jsonl", std::ios::app) << "{\"start\":\"2026-";
    }
    const auto torn = Run({"--json", "log"});
    EXPECT_EQ(torn.status, 0);
    EXPECT_NE(torn.err.find("skipped"), std::string::npos) << torn.err;
    const json document = json::parse(torn.out);
    ASSERT_TRUE(document.is_array()) << torn.out;
    EXPECT_EQ(document.size(), 7u);
}

TEST_F(DncShop, StallAlarmRunsTheUsersCommandAndClears) {
    // The NC goes silent after the header and two blocks.
    Start({"--silent-from", "4"});
    std::string program;
    for (int i = 0; i < 200; ++i) program += "G01 X" + std::to_string(i) + "\n";
    WriteFile(local / "LONG.NC", program);
    const auto alarms = local / "alarms";
    RunningTool tool(Args({"dnc", "--stall-after", "1", "--on-stall",
                           "echo \"$NCFERRY_ALARM $NCFERRY_ALARM_STATE $NCFERRY_LINE\" >> " +
                               alarms.string(),
                           "LONG.NC"}),
                     local.path().string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(alarms) || ReadFile(alarms).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no alarm";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("alarm: NC silent (1 s), at line"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(alarms).substr(0, 14), "silent raised ");
    bool logged = false;
    for (const auto& rec : Log()) logged = logged || rec["op"] == "dnc-alarm";
    EXPECT_TRUE(logged);
}

TEST_F(DncShop, IdleAlarmWhenTheNcHoldsItsBuffer) {
    Start({"--dnc-hold", "2"});
    std::string program(2000, 'X');
    WriteFile(local / "H.NC", program);
    RunningTool tool(Args({"dnc", "--idle-after", "1", "H.NC"}), local.path().string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    tool.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tool.Signal(SIGINT);  // the held NC never takes the abort block either
    const auto r = tool.Wait();
    EXPECT_NE(r.err.find("alarm: NC not taking blocks (1 s)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ncferry::testing
