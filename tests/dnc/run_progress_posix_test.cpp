/*
 * Checks ProgramLines, which finds line numbers in a program file on disk, against LineAtOffset,
 * which works on the same text in memory, and pins the exact wording of the progress and alarm
 * texts. ProgramFile keeps each text on disk while a ProgramLines object reads it. One object
 * answers a whole series of offsets, so an answer that depended on the order of queries would show
 * up as a mismatch.
 */
#include "dnc/run_progress.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dnc/restart.h"

namespace ncferry::dnc {
namespace {

namespace fs = std::filesystem;

class ProgramFile {
  public:
    explicit ProgramFile(const std::string& text) {
        std::string pattern = (fs::temp_directory_path() / "ncferry-lines-XXXXXX").string();
        // mkstemp writes the chosen name over the X characters in place, so the path is taken from
        // pattern only after this call.
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
        // The stream is a temporary, flushed and closed when this statement ends, so a test can
        // open the file at once.
        std::ofstream(path_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~ProgramFile() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Every offset of each small program, in order and then backwards, gives LineAtOffset's line.
TEST(ProgramLines, AgreeWithLineAtOffset) {
    const std::string texts[] = {
        "",
        "G01",
        "A\nB\n",
        "A\r\nB\r\nC",
        "A\rB\r\rC\r",
        "%\r\nO1\r\n\r\n\nX1\r",
        "\r\n\r\n",
        "\n\r\n\r",
    };
    for (const std::string& text : texts) {
        ProgramFile file(text);
        ProgramLines lines;
        ASSERT_TRUE(lines.Open(file.Path()));
        for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
            ASSERT_EQ(lines.LineAt(static_cast<std::int64_t>(offset)), LineAtOffset(text, offset))
                << "offset " << offset << " of \"" << text << "\"";
        }
        // The condition is tested before the decrement takes effect, so the body sees text.size()
        // down to 0 and never a wrapped offset.
        for (std::size_t offset = text.size() + 1; offset-- > 0;) {
            ASSERT_EQ(lines.LineAt(static_cast<std::int64_t>(offset)), LineAtOffset(text, offset))
                << "back to offset " << offset << " of \"" << text << "\"";
        }
    }
}

// A CR LF cut by the file's read chunks, and offsets that leap.
TEST(ProgramLines, AcrossReadChunks) {
    std::string text;
    for (int i = 0; text.size() < 200000; ++i) text += i % 3 == 0 ? "N1 X2\r\n" : i % 3 == 1 ? "Y3\n" : "Z\r";
    // Puts the CR at 65535, the last byte of the first 64 KiB, and the LF at 65536, with the
    // length unchanged.
    text.replace(65535, 2, "\r\n");
    ProgramFile file(text);
    ProgramLines lines;
    ASSERT_TRUE(lines.Open(file.Path()));
    for (const std::size_t offset : {std::size_t{0}, std::size_t{10}, std::size_t{65534},
                                     std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                                     std::size_t{131071}, std::size_t{131072}, text.size() - 1,
                                     text.size(), std::size_t{5}}) {
        EXPECT_EQ(lines.LineAt(static_cast<std::int64_t>(offset)), LineAtOffset(text, offset))
            << "offset " << offset;
    }
}

TEST(ProgramLines, MissingFileKnowsNoLine) {
    ProgramLines lines;
    EXPECT_FALSE(lines.Open("/nonexistent/ncferry/P.NC"));
    EXPECT_EQ(lines.LineAt(10), 0);
}

TEST(RunProgress, Texts) {
    EXPECT_EQ(Grouped(0), "0");
    EXPECT_EQ(Grouped(999), "999");
    EXPECT_EQ(Grouped(29520), "29,520");
    EXPECT_EQ(Grouped(1234567), "1,234,567");
    // Milliseconds are cut to whole seconds, not rounded: 42,900 gives 42.
    EXPECT_EQ(ElapsedText(42'900), "0:42");
    EXPECT_EQ(ElapsedText(725'000), "12:05");
    EXPECT_EQ(ElapsedText(3'723'000), "1:02:03");
    EXPECT_EQ(DncProgressText(120, 29520, 1204, 42'000), "DNC: 120 blocks, 29,520 bytes, line 1,204, 0:42");
    EXPECT_EQ(DncProgressText(1, 1, 0, 0), "DNC: 1 block, 1 byte, 0:00");
    EXPECT_EQ(DncAlarmText(Stall::Silent, 30'000, 1204), "NC silent (30 s), at line 1,204");
    EXPECT_EQ(DncAlarmText(Stall::NotTaking, 600'000, 0), "NC not taking blocks (600 s)");
}

}  // namespace
}  // namespace ncferry::dnc
