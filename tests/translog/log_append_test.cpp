#include "translog/log_append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace ncferry::translog {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What every system's append does alike: the folders are made, a line cut short keeps its own
// line, and a folder in the log's place is refused.
TEST(LogAppend, MakesItsFoldersAndNeverJoinsALineCutShort) {
    const fs::path folder =
        testing::MakeTempFolder((fs::temp_directory_path() / "log-append-XXXXXX").string());
    ASSERT_FALSE(folder.empty());
    const fs::path log = folder / "state" / "ncferry" / "transfers.jsonl";
    std::string error;
    ASSERT_TRUE(AppendLine(log.string(), "one\n", error)) << error;
    std::ofstream(log, std::ios::binary | std::ios::app) << "cut";
    ASSERT_TRUE(AppendLine(log.string(), "two\n", error)) << error;
    EXPECT_EQ(Read(log), "one\ncut\ntwo\n");

    error.clear();
    EXPECT_FALSE(AppendLine((folder / "state").string(), "three\n", error));
    EXPECT_EQ(error.rfind((folder / "state").string() + ": ", 0), 0u) << error;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ncferry::translog
