// An NC may answer in other ways than the simulator's friendliest: write replies with any body,
// a DNC header reply that does not open with the echo, a last block's reply that echoes
// another number, read blocks shorter than 246 bytes, a read of nothing announcing -1 blocks,
// refusals with any byte, names of 9 + 6 bytes. The tool works with each, on both links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram =
    "%\nO0001\nG21 G90 G54\nT1 M06\nS8000 M03\nG0 X0 Y0\nG1 Z-1. F300\nX50.\nY50.\nX0\nY0\n"
    "G0 Z25.\nM30\n%\n";

struct World {
    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
    ToolRun run;
};

struct ContractCase {
    const char* name;
    std::vector<std::string> simArgs;
    // Puts what the NC and the workstation start with into place; the tool's arguments.
    std::function<std::vector<std::string>(World&)> prepare;
    std::function<void(World&)> check;
};

std::string Local(World& w, const char* name) { return (w.local / name).string(); }

const ContractCase kCases[] = {
    {"put with write replies of four zero bytes",
     {"--write-reply", "zeros"},
     [](World& w) {
         WriteFile(w.local / "A.NC", Bytes(1000, 1));
         return std::vector<std::string>{"put", Local(w, "A.NC"), "/"};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(ReadFile(w.root / "A.NC"), Bytes(1000, 1));
     }},
    {"put with write replies of a body of the NC's own",
     {"--write-reply", "text"},
     [](World& w) {
         WriteFile(w.local / "A.NC", Bytes(493, 2));
         return std::vector<std::string>{"put", Local(w, "A.NC"), "/"};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(ReadFile(w.root / "A.NC"), Bytes(493, 2));
     }},
    {"put with empty write replies, names of 9 + 6 bytes and spaces",
     {"--write-reply", "empty"},
     [](World& w) {
         WriteFile(w.local / "PROGRAM01.NC", Bytes(300, 3));
         return std::vector<std::string>{"put", Local(w, "PROGRAM01.NC"), "/PROGRAM01.ABCDEF"};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(ReadFile(w.root / "PROGRAM01.ABCDEF"), Bytes(300, 3));
         for (const std::vector<std::string>& more :
              {std::vector<std::string>{"mkdir", "/PROGRAMS1"},
               std::vector<std::string>{"put", Local(w, "PROGRAM01.NC"), "/A B.NC"}}) {
             auto a = LinkArgs(Via::Udp, *w.sim);
             a.insert(a.end(), more.begin(), more.end());
             const ToolRun r = RunTool(a, w.local.path().string());
             EXPECT_EQ(r.status, 0) << r.err;
         }
         EXPECT_TRUE(fs::is_directory(w.root / "PROGRAMS1"));
         EXPECT_EQ(ReadFile(w.root / "A B.NC"), Bytes(300, 3));
     }},
    {"DNC header reply that does not open with 0",
     {"--dnc-header-reply", "other"},
     [](World& w) {
         WriteFile(w.local / "P.NC", kProgram);
         return std::vector<std::string>{"dnc", Local(w, "P.NC")};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(CountLines(w.sim->TraceLines(), "block=0 "), 1);
         EXPECT_EQ(ReadFile(w.local / "taken.nc").size(), std::string(kProgram).size());
     }},
    {"DNC last block's reply echoing another number",
     {"--dnc-last-echo", "7"},
     [](World& w) {
         WriteFile(w.local / "P.NC", std::string(kProgram) + std::string(300, ';') + "\n");
         return std::vector<std::string>{"dnc", Local(w, "P.NC")};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(CountLines(w.sim->TraceLines(), "block=2 "), 1);  // the last, sent once
     }},
    {"a file read a line a block",
     {"--read-block", "lines"},
     [](World& w) {
         WriteFile(w.root / "L.NC", kProgram);
         return std::vector<std::string>{"get", "/L.NC", Local(w, "L.NC")};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_EQ(ReadFile(w.local / "L.NC"), kProgram);
     }},
    {"a listing of 12 records a block, 5,000 entries",
     {"--listing-records", "12"},
     [](World& w) {
         fs::create_directories(w.root / "BIG");
         for (int i = 0; i < 5000; ++i) WriteFile(w.root / "BIG" / ("F" + std::to_string(i) + ".NC"), "");
         return std::vector<std::string>{"--json", "ls", "/BIG"};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         std::size_t rows = 0;
         for (std::size_t at = 0; (at = w.run.out.find("\"name\"", at)) != std::string::npos; ++at) ++rows;
         EXPECT_EQ(rows, 5000u);
     }},
    {"an empty file announced as -1 blocks",
     {"--empty-count", "-1"},
     [](World& w) {
         WriteFile(w.root / "E.NC", "");
         return std::vector<std::string>{"get", "/E.NC", Local(w, "E.NC")};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_TRUE(fs::exists(w.local / "E.NC"));
         EXPECT_EQ(fs::file_size(w.local / "E.NC"), 0u);
     }},
    {"the state read in blocks of 10 and 6 bytes",
     {"--state-blocks", "10,6"},
     [](World&) { return std::vector<std::string>{"--json", "state"}; },
     [](World& w) {
         EXPECT_EQ(w.run.status, 0) << w.run.err;
         EXPECT_NE(w.run.out.find("\"bytes\""), std::string::npos) << w.run.out;
     }},
    {"a refusal with a byte of the workstation's own range",
     {"--refuse", "0xC3@1", "--refuse", "0xC3@2", "--refuse", "0xC3@3", "--refuse", "0xC3@4",
      "--refuse", "0xC3@5", "--refuse", "0xC3@6"},
     [](World& w) {
         WriteFile(w.root / "X.NC", "x");
         return std::vector<std::string>{"rm", "/X.NC"};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 1) << w.run.err;  // the NC refused: not a link fault
         EXPECT_NE(w.run.err.find("0xc3"), std::string::npos) << w.run.err;
         EXPECT_NE(w.run.err.find("the NC refused"), std::string::npos) << w.run.err;
         EXPECT_TRUE(fs::exists(w.root / "X.NC"));
     }},
    // A name cut by its field, or from an NC that knows no GBK: the listing's own bytes and one
    // separator go out, never a second backslash. This simulated NC reads GBK, so for it the
    // byte and the separator are one character and the folder is not found: its refusal, not
    // a usage error of the tool's.
    {"a listed directory whose name ends in a byte that opens a GBK character",
     {},
     [](World& w) {
         fs::create_directories(w.root / "CAF\xC9");
         WriteFile(w.root / "A.NC", Bytes(600, 4));
         return std::vector<std::string>{"get", "-r", "/", Local(w, "bk")};
     },
     [](World& w) {
         EXPECT_EQ(w.run.status, 1) << w.run.err;
         EXPECT_EQ(ReadFile(w.local / "bk" / "A.NC"), Bytes(600, 4));
         const auto trace = w.sim->TraceLines();
         EXPECT_GE(CountLines(trace, "text=%DirList%%\\CAF\\xC9\\"), 1);
         EXPECT_EQ(CountLines(trace, "\\\\"), 0);  // never two separators
     }},
};

class NcContract : public ::testing::TestWithParam<Via> {};

TEST_P(NcContract, TheToolWorksWithEveryAnswerTheContractAllows) {
    for (const ContractCase& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        std::vector<std::string> simArgs = {"--root", w.root.path().string(), "--dnc-out",
                                            (w.local / "taken.nc").string()};
        if (GetParam() == Via::Udp) {
            simArgs.insert(simArgs.end(), {"--udp", "127.0.0.1:0"});
        } else {
            simArgs.insert(simArgs.end(), {"--udp", "127.0.0.1:0", "--pty"});
        }
        simArgs.insert(simArgs.end(), c.simArgs.begin(), c.simArgs.end());
        w.sim = std::make_unique<SimProcess>(simArgs);
        std::vector<std::string> args = LinkArgs(GetParam(), *w.sim);
        const auto tail = c.prepare(w);
        args.insert(args.end(), tail.begin(), tail.end());
        w.run = RunTool(args, w.local.path().string());
        c.check(w);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, NcContract, ::testing::Values(Via::Udp, Via::Pty), ViaName);

}  // namespace
}  // namespace ncferry::testing
