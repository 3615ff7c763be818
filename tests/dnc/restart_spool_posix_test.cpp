/*
 * Uses a real temporary folder to check what ReadWholeProgram accepts: a regular file comes back
 * byte for byte, while a FIFO, a folder and a missing name give false.
 */
#include "dnc/restart_spool.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ncferry::dnc {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ncferry-spool-XXXXXX").string();
        // mkdtemp writes the created name over the X characters in pattern itself.
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

TEST(RestartSpool, ReadsOnlyRegularFiles) {
    Folder dir;
    std::string out;
    std::string error;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream((dir.path / "P.NC").string(), std::ios::binary) << "G01\r\n";
    EXPECT_TRUE(ReadWholeProgram((dir.path / "P.NC").string(), out, error));
    EXPECT_EQ(out, "G01\r\n");
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((dir.path / "F.NC").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeProgram((dir.path / "F.NC").string(), out, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    EXPECT_FALSE(ReadWholeProgram(dir.path.string(), out, error));
    EXPECT_FALSE(ReadWholeProgram((dir.path / "NONE.NC").string(), out, error));
    EXPECT_NE(error.find("NONE.NC"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::dnc
