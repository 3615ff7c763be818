// ncferry plot: the drawing and the report from a local file, stdin and the NC.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kSquare =
    "%\r\nO0001 (SQUARE 50)\r\nG21 G90 G17\r\nT1 M06\r\nG00 X0 Y0 Z5.0\r\nM03 S3000\r\n"
    "G01 Z-2.0 F150\r\nG01 X50.0 F400\r\nY50.0\r\nX0\r\nY0\r\nG00 Z50.0\r\nM30\r\n%\r\n";

TEST(Plot, LocalFileGivesTheDrawingAndTheReport) {
    TempDir dir;
    WriteFile(dir / "O0001.NC", kSquare);
    const ToolRun r = RunTool({"plot", "O0001.NC"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("O0001.NC: 14 lines, 7 moves, in mm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("extents   X 0.000 .. 50.000   Y 0.000 .. 50.000   Z -2.000 .. 50.000"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("feed      207.000 mm   rapid 57.000 mm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("time      0:00:33"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("problems  none"), std::string::npos) << r.out;
    const std::string svg = ReadFile(dir / "O0001.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    // JSON, another view and size, a named output.
    const ToolRun j = RunTool({"plot", "--json", "--view", "iso", "--size", "300x200", "-o", "sq.svg",
                               "--rapid", "1000", "O0001.NC"},
                              dir.path().string());
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    EXPECT_EQ(doc["lines"], 14);
    EXPECT_EQ(doc["moves"], 7);  // the tool change is no move
    EXPECT_EQ(doc["toolChanges"], 1);
    EXPECT_EQ(doc["rapidMmPerMin"], 1000);
    EXPECT_EQ(doc["unit"], "mm");
    EXPECT_EQ(doc["extents"]["max"], json::parse("[50.0, 50.0, 50.0]"));
    EXPECT_DOUBLE_EQ(doc["seconds"].get<double>(), 36.2);  // 7/150 + 200/400 + 57/1000 minutes
    EXPECT_EQ(doc["problems"].size(), 0u);
    EXPECT_EQ(doc["exit"], 0);
    EXPECT_NE(ReadFile(dir / "sq.svg").find("width=\"300\" height=\"200\""), std::string::npos);
}

// The figures of small programs, worked out by hand: the faults an independent interpreter
// found, each its smallest program.
TEST(Plot, FiguresOfSmallProgramsAgreeWithTheHandWorked) {
    struct Case {
        const char* program;
        const char* unit;
        int lines, moves;
        std::vector<double> max;  // the extents' maximum, none for no moves
        double feed, rapid;
        std::size_t problems;
    };
    const std::vector<Case> cases = {
        // A full circle: 48.526 - 34.775 is 13.751 on a control, which counts in increments.
        {"G21 G90 G17\nG0 X0 Y48.526\nG91 G0 Y-34.775\nG90 G3 X0 Y13.751 I5 J0 F100\n", "mm", 4, 3,
         {10, 48.526, 0}, 31.416, 83.301, 0},
        {"G10 L2 P2 X-160 Y0 Z-230\n", "mm", 1, 0, {}, 0, 0, 1},
        // Out of the hole: boring and tapping at feed to the R plane, G86 and drilling at rapid.
        {"G0 Z20\nG99 G85 X10 Y0 Z-5 R2 F100\n", "mm", 2, 5, {10, 0, 20}, 14, 48, 0},
        {"G0 Z20\nG99 G89 X10 Y0 Z-5 R2 P500 F100\n", "mm", 2, 5, {10, 0, 20}, 14, 48, 0},
        {"G0 Z20\nM3 S500\nG99 G84 X10 Y0 Z-5 R2 F100\n", "mm", 3, 5, {10, 0, 20}, 14, 48, 0},
        {"G0 Z20\nM3 S500\nG98 G86 X10 Y0 Z-5 R2 F100\n", "mm", 3, 5, {10, 0, 20}, 7, 73, 0},
        {"G0 X25.4 Y0\nG20\nG1 X2 F10\n", "in", 3, 2, {2, 0, 0}, 1, 1, 0},
        {"%\nG0 X10\n%\nG0 X100\n", "mm", 4, 1, {10, 0, 0}, 0, 10, 0},
        {"G04 P.001 G0 X1 Y1\n", "mm", 1, 1, {1, 1, 0}, 0, std::hypot(1.0, 1.0), 0},
        {"G65 P9010 X99. Y99.\n", "mm", 1, 0, {}, 0, 0, 1},
        {"T1 M06\nG0 X5\n", "mm", 2, 1, {5, 0, 0}, 0, 5, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        WriteFile(dir / "P.NC", c.program);
        const ToolRun r = RunTool({"plot", "--json", "-o", "p.svg", "P.NC"}, dir.path().string());
        ASSERT_EQ(r.status, 0) << r.err;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc["unit"], c.unit);
        EXPECT_EQ(doc["lines"], c.lines);
        EXPECT_EQ(doc["moves"], c.moves);
        if (c.max.empty()) {
            EXPECT_FALSE(doc.contains("extents"));
        } else {
            for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(doc["extents"]["max"][a].get<double>(), c.max[a], 5e-4);
        }
        EXPECT_NEAR(doc["feedLength"].get<double>(), c.feed, 5e-4);
        EXPECT_NEAR(doc["rapidLength"].get<double>(), c.rapid, 5e-4);
        EXPECT_EQ(doc["problems"].size(), c.problems) << doc["problems"].dump();
        EXPECT_EQ(doc["rapidMmPerMin"], 10000);
    }
}

// Problems come back with their lines; stdin and stdout work as elsewhere; what is no program
// file, or outputs that clash, are refused.
TEST(Plot, ProblemsPipesAndRefusals) {
    TempDir dir;
    WriteFile(dir / "BAD.NC", "G0 X0 Y0\nG2 X10.1 Y0 I5 J0 F100\nG1 X5 U3\n");
    const ToolRun bad = RunTool({"plot", "--json", "BAD.NC"}, dir.path().string());
    ASSERT_EQ(bad.status, 0) << bad.err;
    const json doc = json::parse(bad.out);
    ASSERT_EQ(doc["problems"].size(), 2u);
    EXPECT_EQ(doc["problems"][0]["line"], 2);
    EXPECT_EQ(doc["problems"][1]["text"], "unknown word U3");

    // ncferry plot -o - - < O0001.NC > out 2> err
    WriteFile(dir / "O0001.NC", kSquare);
    const std::string line = "cd '" + dir.path().string() + "' && '" + ToolPath() +
                             "' plot -o - - < O0001.NC > out 2> err";
    ASSERT_EQ(std::system(line.c_str()), 0) << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(dir / "out").rfind("<?xml", 0), 0u);
    EXPECT_NE(ReadFile(dir / "err").find("-: 14 lines"), std::string::npos) << ReadFile(dir / "err");
    // A program from stdin has no name for its drawing: -o is asked for, nothing is written.
    const std::string unnamed = "cd '" + dir.path().string() + "' && '" + ToolPath() +
                                "' plot - < O0001.NC > out 2> err";
    EXPECT_EQ(WEXITSTATUS(std::system(unnamed.c_str())), 2);
    EXPECT_NE(ReadFile(dir / "err").find("say where the drawing goes with -o OUT.svg"),
              std::string::npos)
        << ReadFile(dir / "err");
    EXPECT_FALSE(std::filesystem::exists(dir / "program.svg"));

    EXPECT_EQ(RunTool({"plot", "/dev/null"}, dir.path().string()).status, 3);
    EXPECT_EQ(RunTool({"plot", "NONE.NC"}, dir.path().string()).status, 3);
    EXPECT_EQ(RunTool({"plot", "--json", "-o", "-", "BAD.NC"}, dir.path().string()).status, 2);
    EXPECT_EQ(RunTool({"plot", "--view", "top", "BAD.NC"}, dir.path().string()).status, 2);
    EXPECT_EQ(RunTool({"plot", "--size", "10x10", "BAD.NC"}, dir.path().string()).status, 2);
    EXPECT_EQ(RunTool({"ls", "--view", "xy"}, dir.path().string()).status, 2);
}

// Straight from the NC: the simulator's own sample program.
TEST(Plot, RemoteFileFromTheNc) {
    TempDir dir;
    SimProcess sim({"--udp", "127.0.0.1:0"});
    auto args = LinkArgs(Via::Udp, sim);
    for (const char* a : {"plot", "--remote", "--json", "/PRG/O0001.NC"}) args.push_back(a);
    const ToolRun r = RunTool(args, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["file"], "/PRG/O0001.NC");
    EXPECT_EQ(doc["feedLength"], 207.0);
    EXPECT_TRUE(fs::exists(dir / "O0001.svg"));

    auto missing = LinkArgs(Via::Udp, sim);
    for (const char* a : {"plot", "--remote", "/PRG/NOPE.NC"}) missing.push_back(a);
    EXPECT_EQ(RunTool(missing, dir.path().string()).status, 1);
}

}  // namespace
}  // namespace ncferry::testing
