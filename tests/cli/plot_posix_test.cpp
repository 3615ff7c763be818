// ncferry plot: the drawing and the report from a local file, stdin and the NC.
#include <gtest/gtest.h>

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
    EXPECT_NE(r.out.find("O0001.NC: 14 lines, 8 moves, in mm"), std::string::npos) << r.out;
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
    EXPECT_EQ(doc["moves"], 8);
    EXPECT_EQ(doc["unit"], "mm");
    EXPECT_EQ(doc["extents"]["max"], json::parse("[50.0, 50.0, 50.0]"));
    EXPECT_DOUBLE_EQ(doc["seconds"].get<double>(), 36.2);  // 7/150 + 200/400 + 57/1000 minutes
    EXPECT_EQ(doc["problems"].size(), 0u);
    EXPECT_EQ(doc["exit"], 0);
    EXPECT_NE(ReadFile(dir / "sq.svg").find("width=\"300\" height=\"200\""), std::string::npos);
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
