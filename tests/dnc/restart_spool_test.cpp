#include "dnc/restart_spool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ncferry::dnc {
namespace {

std::string Read(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The spool holds the restart stream; past its prefix, the stream's bytes are the program's
// from the restart line on.
TEST(RestartSpool, HoldsTheStreamAndItsPrefix) {
    const std::string program = "%\r\nG21 G90 G54\r\nG0 X0 Y0 Z20 F100\r\nG1 Z-1\r\nX10\r\nX20\r\n";
    const RestartPlan plan = PlanRestart(program, 5);
    ASSERT_TRUE(plan.ok) << plan.refusal;
    SpooledRestart spool;
    std::string error;
    ASSERT_TRUE(SpoolRestart(program, plan, spool, error)) << error;
    const std::string stream = Read(spool.path);
    EXPECT_EQ(stream, RestartStream(program, plan));
    EXPECT_EQ(stream.substr(spool.prefix), program.substr(plan.startOffset));
    EXPECT_EQ(stream.substr(0, spool.prefix), "%\r\n" + plan.preamble);
    std::filesystem::remove(spool.path);
}

}  // namespace
}  // namespace ncferry::dnc
