// Transfers through the simulator's fault switches: each ends byte-exact or fails visibly,
// never with wrong data and a zero exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;

struct FaultCase {
    const char* name;
    bool udp;
    std::vector<std::string> simArgs;
    // Recoverable within the default retries: the transfers must then succeed, not only stay
    // honest.
    bool mustSucceed;
    // A plain get cannot tell a changed data byte in a datagram, which carries no check of its
    // own; such a fault is only tried with put --verify.
    bool verifiedOnly = false;
};

// The NC's last requests, to see what went wrong.
std::string Tail(const SimProcess& sim) {
    const auto lines = sim.TraceLines();
    std::string out;
    for (std::size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) {
        out += "\n" + lines[i].substr(0, 100);
    }
    return out;
}

class Faults : public ::testing::TestWithParam<FaultCase> {
  protected:
    void SetUp() override {
        std::string rootTmpl = (fs::temp_directory_path() / "ncferry-faults-XXXXXX").string();
        std::string localTmpl = rootTmpl;
        root = ::mkdtemp(rootTmpl.data());
        local = ::mkdtemp(localTmpl.data());
    }
    void TearDown() override {
        fs::remove_all(root);
        fs::remove_all(local);
    }

    fs::path root;
    fs::path local;
};

TEST_P(Faults, TransfersEndExactOrFailVisibly) {
    const auto& c = GetParam();
    const std::string served = Bytes(12000, 11);
    const std::string sent = Bytes(12000, 12);
    WriteFile(root / "SERVED.BIN", served);
    WriteFile(local / "SENT.BIN", sent);

    std::vector<std::string> simArgs = {"--root", root.string(), "--seed", "7"};
    simArgs.insert(simArgs.end(), c.udp ? std::initializer_list<std::string>{"--udp", "127.0.0.1:0"}
                                        : std::initializer_list<std::string>{"--pty"});
    simArgs.insert(simArgs.end(), c.simArgs.begin(), c.simArgs.end());
    SimProcess sim(simArgs);
    const std::vector<std::string> link =
        c.udp ? std::vector<std::string>{"--net", "127.0.0.1", "--port",
                                         std::to_string(sim.UdpPort())}
              // A short serial time-out keeps the many resends quick; a pseudo-terminal answers
              // in well under it.
              : std::vector<std::string>{"--serial", sim.PtyPath(), "--timeout", "150"};
    const auto run = [&](std::vector<std::string> args) {
        auto all = link;
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all);
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto put = run({"--verify", "put", (local / "SENT.BIN").string(), "/SENT.BIN"});
        if (put.status == 0) {
            EXPECT_EQ(ReadFile(root / "SENT.BIN"), sent);
        } else {
            // The NC refused (1) or no valid reply came (4): never a silent success.
            EXPECT_TRUE(put.status == 1 || put.status == 4) << put.status;
            EXPECT_NE(put.err.find("ncferry: "), std::string::npos);
        }
        if (c.mustSucceed) {
            EXPECT_EQ(put.status, 0) << put.err << Tail(sim);
        }

        if (c.verifiedOnly) continue;
        const auto target = local / ("GOT" + std::to_string(round));
        const auto get = run({"get", "/SERVED.BIN", target.string()});
        if (get.status == 0) {
            EXPECT_EQ(ReadFile(target), served);
        } else {
            // As for put: refused (1), or no valid reply within the retries (4), never kept.
            EXPECT_TRUE(get.status == 1 || get.status == 4) << get.status << get.err;
            EXPECT_NE(get.err.find("ncferry: "), std::string::npos);
            EXPECT_FALSE(fs::exists(target));
        }
        if (c.mustSucceed) {
            EXPECT_EQ(get.status, 0) << get.err << Tail(sim);
        }
    }

    // The switches did fire.
    int faulted = 0;
    for (const auto& line : sim.TraceLines()) faulted += line.find("faults=-") == std::string::npos;
    EXPECT_GT(faulted, 0);
}

// A late acknowledgement of block 1 arrives while block 2 is refused: taking it for block 2's
// acknowledgement once let a 300-byte put exit 0 with the NC holding nothing.
TEST(WriteEcho, LateReplyIsNotTakenForTheNextBlock) {
    TempDir root;
    TempDir local;
    const std::string content = Bytes(300, 21);
    WriteFile(local / "P.BIN", content);
    SimProcess sim({"--root", root.path().string(), "--udp", "127.0.0.1:0", "--fault", "delay@2",
                    "--fault", "exception@4", "--fault", "delay@4", "--fault-delay", "150"});
    const auto put = RunTool({"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort()), "put",
                              (local / "P.BIN").string(), "/P.BIN"});
    ASSERT_EQ(put.status, 0) << put.err << Tail(sim);
    EXPECT_EQ(ReadFile(root / "P.BIN"), content);
}

// The reply to the first mkdir, rm or rmdir is lost though the NC carried it out; the resend is
// refused ("exists", "not found"). The listing shows the state asked for: success.
TEST(LostReply, CommandsThatTookEffectSucceed) {
    for (const bool udp : {true, false}) {
        TempDir root;
        WriteFile(root / "GONE.NC", "x");
        // mkdir: 1 (carried out, reply lost), 2 (refused), 3 and 4 the listing; rm: 5 (lost),
        // 6 (refused), 7 and 8 the listing; rmdir: 9.
        std::vector<std::string> simArgs = {"--root", root.path().string(), "--fault", "drop@1",
                                            "--fault", "drop@5"};
        simArgs.insert(simArgs.end(), udp ? std::initializer_list<std::string>{"--udp", "127.0.0.1:0"}
                                          : std::initializer_list<std::string>{"--pty"});
        SimProcess sim(simArgs);
        const auto run = [&](std::vector<std::string> args) {
            std::vector<std::string> all = LinkArgs(udp ? Via::Udp : Via::Pty, sim);
            all.insert(all.end(), {"--timeout", "150"});
            all.insert(all.end(), args.begin(), args.end());
            return RunTool(all);
        };
        const auto made = run({"mkdir", "/NEWDIR"});
        EXPECT_EQ(made.status, 0) << made.err << Tail(sim);
        EXPECT_TRUE(fs::is_directory(root / "NEWDIR"));
        const auto removed = run({"rm", "/GONE.NC"});
        EXPECT_EQ(removed.status, 0) << removed.err << Tail(sim);
        EXPECT_FALSE(fs::exists(root / "GONE.NC"));
        // A refusal at the first attempt is the NC's answer: no listing, a failure.
        const auto refused = run({"rmdir", "/NOSUCH"});
        EXPECT_EQ(refused.status, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Faults,
    ::testing::Values(
        FaultCase{"UdpDropped", true, {"--fault", "drop:0.1"}, true},
        FaultCase{"UdpLate", true, {"--fault", "delay:0.1", "--fault-delay", "150"}, true},
        // A second copy that comes after the next request echoes the block before: it is
        // dropped while the attempt waits on for its own reply, so it costs no retry.
        FaultCase{"UdpDuplicated", true, {"--fault", "duplicate:0.5"}, true},
        FaultCase{"UdpLateAndDuplicated",
                  true,
                  {"--fault", "delay:0.1", "--fault", "duplicate:0.3", "--fault-delay", "120"},
                  false},
        FaultCase{"UdpBadCheckAndId", true, {"--fault", "lrc:0.1", "--fault", "id:0.1"}, true},
        FaultCase{"UdpBusy", true, {"--fault", "exception:0.1"}, true},
        FaultCase{"UdpCorrupted", true, {"--fault", "corrupt:0.05"}, false, true},
        FaultCase{"PtyDropped", false, {"--fault", "drop:0.05"}, true},
        FaultCase{"PtyLate", false, {"--fault", "delay:0.05", "--fault-delay", "200"}, true},
        FaultCase{"PtyDuplicated", false, {"--fault", "duplicate:0.5"}, true},
        FaultCase{"PtyCorrupted", false, {"--fault", "corrupt:0.1", "--fault", "lrc:0.1"}, true},
        FaultCase{"PtyNoise",
                  false,
                  {"--fault", "garbage:0.2", "--fault", "lower:0.3", "--fault", "id:0.05"},
                  true},
        // Far more faults than the retries can cover: failing is fine, lying is not.
        FaultCase{"UdpHeavy",
                  true,
                  {"--fault", "drop:0.3", "--fault", "duplicate:0.3", "--fault", "delay:0.2",
                   "--fault", "lrc:0.2", "--fault-delay", "130"},
                  false},
        FaultCase{"PtyHeavy",
                  false,
                  {"--fault", "drop:0.2", "--fault", "corrupt:0.2", "--fault", "duplicate:0.3",
                   "--fault", "delay:0.1", "--fault-delay", "200"},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::testing
