/*
 * Checks the file that a restart is streamed from and the reader that loads a program.
 * SpoolRestart writes the planned stream to a file and returns its path and the prefix length,
 * which splits the added lines from the program's own bytes. ReadWholeProgram takes regular files
 * and gives an error for others. The caller removes the spool file.
 */
#include "dnc/restart_spool.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ncferry::dnc {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with its contents. If mkdtemp fails the path is empty, and
// remove_all then has nothing to remove.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ncferry-spool-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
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
    // The program's "%" line stays first, ahead of the preamble, and counts toward the prefix.
    EXPECT_EQ(stream.substr(0, spool.prefix), "%\r\n" + plan.preamble);
    ::unlink(spool.path.c_str());
}

TEST(RestartSpool, ReadsOnlyRegularFiles) {
    Folder dir;
    std::string out;
    std::string error;
    std::ofstream((dir.path / "P.NC").string(), std::ios::binary) << "G01\r\n";
    EXPECT_TRUE(ReadWholeProgram((dir.path / "P.NC").string(), out, error));
    EXPECT_EQ(out, "G01\r\n");
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((dir.path / "F.NC").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeProgram((dir.path / "F.NC").string(), out, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    // A folder can be opened but is no program, so it is refused as well.
    EXPECT_FALSE(ReadWholeProgram(dir.path.string(), out, error));
    EXPECT_FALSE(ReadWholeProgram((dir.path / "NONE.NC").string(), out, error));
    EXPECT_NE(error.find("NONE.NC"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::dnc
