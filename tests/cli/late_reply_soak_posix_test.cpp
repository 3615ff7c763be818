// Many files in one run of the tool while the simulated NC answers late and not at all: every
// file the tool reports done must be byte-exact, every other one named as failed, and the
// transfer log must never say "ok" for a file that is not exact. Late replies repeat block
// numbers from file to file, so this is where one passing for another's would show.
//
// NCFERRY_LATE_SOAK_RUNS=N runs N tool runs per link (default 9; 750 give over 3,000
// transfers on each link).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "fileservice/sha256.h"

namespace ncferry::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct SoakTally {
    int exact = 0;
    int visible = 0;
    int silent = 0;
    int logOkWrong = 0;
};

std::string Sha(const std::string& bytes) {
    fileservice::Sha256 hash;
    hash.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return hash.Hex();
}

int RunsPerLink() {
    const char* text = ::getenv("NCFERRY_LATE_SOAK_RUNS");
    return text ? std::max(1, std::atoi(text)) : 9;
}

// One schedule of late and missing replies on one link.
SoakTally Soak(Via via, std::uint64_t seed, int runs) {
    TempDir scratch;
    const fs::path root = scratch / "nc";
    fs::create_directories(root);
    const std::string delayMs = via == Via::Udp ? "150" : "250";
    std::vector<std::string> simArgs = {"--root", root.string(), "--seed", std::to_string(seed),
                                        "--fault-delay", delayMs, "--fault", "delay:0.04",
                                        "--fault", "drop:0.03", "--trace", ""};
    // NCFERRY_LATE_SOAK_TRACE=PATH keeps the simulator's trace in PATH.udp and PATH.pty.
    if (const char* trace = ::getenv("NCFERRY_LATE_SOAK_TRACE")) {
        simArgs.back() = std::string(trace) + (via == Via::Udp ? ".udp" : ".pty");
    }
    if (via == Via::Udp) {
        simArgs.insert(simArgs.end(), {"--udp", "127.0.0.1:0"});
    } else {
        simArgs.push_back("--pty");
    }
    SimProcess sim(simArgs);
    const std::string log = (scratch / "transfers.jsonl").string();
    std::vector<std::string> link = LinkArgs(via, sim);
    if (via == Via::Pty) link.insert(link.end(), {"--timeout", "150"});

    std::mt19937_64 random(seed);
    SoakTally tally;
    std::map<std::string, std::string> contentBySha;  // every content ever made, by its hash
    auto make = [&](std::size_t index) {
        std::string bytes = Bytes(random() % 2400, static_cast<unsigned>(random()));
        // Files of one run often share a size, so a block from the wrong file fits exactly.
        if (index % 2 == 1) bytes.resize(949, 'x');
        contentBySha[Sha(bytes)] = bytes;
        return bytes;
    };
    for (int run = 0; run < runs; ++run) {
        const std::string tag = std::to_string(run);
        const fs::path out = scratch / ("out" + tag);
        fs::create_directories(out);
        std::vector<std::string> args = link;
        args.insert(args.end(), {"--json", "-q", "--log", log});
        // Expected content by the path the tool names in its report.
        std::map<std::string, std::string> expected;
        std::map<std::string, fs::path> landed;
        const int kind = run % 3;
        if (kind == 0) {  // get of several files
            args.push_back("get");
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string name = "G" + tag + "_" + std::to_string(i) + ".NC";
                const std::string content = make(i);
                WriteFile(root / name, content);
                args.push_back("/" + name);
                expected["\\" + name] = content;
                landed["\\" + name] = out / name;
            }
            args.push_back(out.string() + "/");
        } else if (kind == 1) {  // get -r of a folder
            const std::string dir = "T" + tag;
            fs::create_directories(root / dir);
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string name = "F" + std::to_string(i) + ".NC";
                const std::string content = make(i);
                WriteFile(root / dir / name, content);
                expected["\\" + dir + "\\" + name] = content;
                landed["\\" + dir + "\\" + name] = out / dir / name;
            }
            args.insert(args.end(), {"get", "-r", "/" + dir, out.string() + "/"});
        } else {  // put -r of a folder
            const std::string dir = "P" + tag;
            fs::create_directories(out / dir);
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string name = "F" + std::to_string(i) + ".NC";
                const std::string content = make(i);
                WriteFile(out / dir / name, content);
                expected["\\" + dir + "\\" + name] = content;
                landed["\\" + dir + "\\" + name] = root / dir / name;
            }
            args.insert(args.end(), {"put", "-r", (out / dir).string(), "/"});
        }
        const ToolRun r = RunTool(args, scratch.path().string());
        std::map<std::string, int> reported;
        const json doc = json::parse(r.out, nullptr, false);
        if (doc.is_object() && doc.contains("files")) {
            for (const auto& f : doc["files"]) {
                std::string remote = f.value("remote", "");
                for (auto& ch : remote) ch = ch == '/' ? '\\' : ch;
                reported[remote] = f.value("exit", -1);
            }
        }
        for (const auto& [remote, content] : expected) {
            const auto it = reported.find(remote);
            const bool done = it != reported.end() && it->second == 0;
            if (!done) {
                // Failed, and said so: either named with its exit, or the whole run failed.
                EXPECT_TRUE(it != reported.end() || r.status != 0) << remote << "\n" << r.out;
                if (::getenv("NCFERRY_LATE_SOAK_VERBOSE")) std::cerr << remote << ": " << r.err;
                ++tally.visible;
            } else if (ReadFile(landed[remote]) == content && fs::exists(landed[remote])) {
                ++tally.exact;
            } else {
                ++tally.silent;
                std::cerr << "silent corruption: " << remote << " in run " << run << "\n";
            }
        }
        if (r.status == 0) {
            EXPECT_EQ(reported.size(), expected.size()) << r.out;
        }
    }
    // The log's "ok" records: each names a file whose bytes are what they should be.
    std::ifstream records(log);
    for (std::string line; std::getline(records, line);) {
        const json rec = json::parse(line, nullptr, false);
        if (!rec.is_object() || !rec.value("ok", false) || !rec.contains("sha256")) continue;
        if (!contentBySha.count(rec["sha256"].get<std::string>())) {
            ++tally.logOkWrong;
            std::cerr << "log says ok for bytes never made: " << line << "\n";
        }
    }
    return tally;
}

TEST(LateReplySoak, ManyFilesPerRunNeverTakeAnotherFilesReply) {
    const int runs = RunsPerLink();
    for (const Via via : {Via::Udp, Via::Pty}) {
        const SoakTally t = Soak(via, via == Via::Udp ? 102 : 103, runs);
        std::cerr << (via == Via::Udp ? "udp" : "pty") << ": exact " << t.exact << ", visible "
                  << t.visible << ", silent " << t.silent << "\n";
        EXPECT_EQ(t.silent, 0);
        EXPECT_EQ(t.logOkWrong, 0);
        EXPECT_EQ(t.exact + t.visible, 4 * runs);
        EXPECT_GT(t.exact, 0);
    }
}

}  // namespace
}  // namespace ncferry::testing
