/*
 * Exercises loading, saving and entry access of a DeviceTable against real files in a throwaway
 * directory. A typical test writes known bytes, loads them into a table prefilled with another
 * character, and compares the table or the saved file byte by byte. The prefill shows which bytes
 * a load wrote and whether a failed load left the table alone. Other tests put something that
 * cannot be used at the path (nothing, an empty file, a FIFO, a directory, a file without
 * permissions) and expect a plain false.
 */
#include "devices/device_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ncferry::devices {
namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "ncferry-devices-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer it is given, so the template has to be a
        // modifiable string and not a literal.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Bytes run from 1 to 251 and start over, so none is zero and no text made of them ends early. As
// 251 is not a multiple of the 40-byte entry, neighbouring entries differ: entry 0 starts with 1,
// entry 1 with 41, and data landing one entry off is noticed.
std::vector<char> Pattern(std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251 + 1);
    return bytes;
}

void WriteFile(const fs::path& p, const std::vector<char>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a test goes on to load it.
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// On the heap, so reading past the table's end would be caught by the address sanitizer.
std::unique_ptr<DeviceTable> FilledTable(char fill) {
    auto t = std::make_unique<DeviceTable>();
    // Entry 0 is filled too, so the link mode byte holds the fill character, and no entry keeps a
    // terminating zero.
    for (auto& e : t->entries) e.fill(fill);
    return t;
}

class FileSizes : public ::testing::TestWithParam<std::size_t> {};

// A short file is a successful load, not an error: with 39 bytes, bytes 0 to 38 come from the file
// and byte 39 is still 'x'. Saving then writes the whole table, so the file grows to 4040 bytes,
// while a file of 5000 bytes keeps its last 960.
TEST_P(FileSizes, LoadFillsAsFarAsTheFileReachesAndSaveKeepsTheTail) {
    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    const auto content = Pattern(GetParam());
    WriteFile(file, content);

    auto table = FilledTable('x');
    ASSERT_TRUE(LoadDeviceTable(*table, file.string()));
    const std::size_t loaded = std::min(content.size(), kTableSize);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const char want = i < loaded ? content[i] : 'x';
        ASSERT_EQ(static_cast<char>(table->Bytes()[i]), want) << "byte " << i;
    }

    // Changes the table after the load, so a save that wrote nothing would fail the comparison
    // below.
    ASSERT_TRUE(table->SetEntryText(7, "192.168.0.7"));
    ASSERT_TRUE(SaveDeviceTable(*table, file.string()));
    const auto saved = ReadFile(file);
    ASSERT_EQ(saved.size(), std::max(content.size(), kTableSize));  // never shortened
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + kTableSize,
                           reinterpret_cast<const char*>(table->Bytes())));
    EXPECT_TRUE(std::equal(saved.begin() + kTableSize, saved.end(), content.begin() + kTableSize));
}

// Sizes on both sides of the two borders that matter, the end of an entry (40) and the end of the
// table (4040), plus one byte alone and a long tail.
INSTANTIATE_TEST_SUITE_P(DeviceTable, FileSizes,
                         ::testing::Values(1u, 39u, 40u, 4039u, 4040u, 4041u, 5000u));

// An empty file is as good as none, and a FIFO in its place neither hangs nor counts.
TEST(DeviceTable, EmptyFileAndFifoAreTakenAsMissing) {
    TempDir dir;
    const auto empty = dir / "IpAddr.dat";
    WriteFile(empty, {});
    auto table = FilledTable('x');
    EXPECT_FALSE(LoadDeviceTable(*table, empty.string()));
    const auto fifo = dir / "fifo.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain open for reading would wait here for a writer, and the test has none.
    EXPECT_FALSE(LoadDeviceTable(*table, fifo.string()));
    EXPECT_EQ(table->EntryText(5), std::string(39, 'x'));
}

TEST(DeviceTable, AllOnesSelectsNoLinkModeAndBoundsEveryText) {
    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    WriteFile(file, std::vector<char>(kTableSize, static_cast<char>(0xFF)));
    auto table = FilledTable('x');
    ASSERT_TRUE(LoadDeviceTable(*table, file.string()));
    // The byte comes back as stored, although 0xFF is neither 0 nor 1.
    EXPECT_EQ(table->StoredLinkMode(), 0xFF);
    for (int id = 1; id < kDeviceCount; ++id) {
        ASSERT_EQ(table->EntryText(id), std::string(39, static_cast<char>(0xFF))) << id;
    }
}

TEST(DeviceTable, FileWithoutPermissionIsAnErrorAndLeftAlone) {
    // Permission bits do not stop root, so the calls expected to fail would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes any file";
    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    WriteFile(file, Pattern(kTableSize));
    fs::permissions(file, fs::perms::none);
    auto table = FilledTable('x');
    EXPECT_FALSE(LoadDeviceTable(*table, file.string()));
    EXPECT_EQ(table->EntryText(1), std::string(39, 'x'));
    EXPECT_FALSE(SaveDeviceTable(*table, file.string()));
    // The test needs to read the file itself to show that the refused save changed nothing.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(ReadFile(file), Pattern(kTableSize));
}

TEST(DeviceTable, MissingFileIsNeitherReadNorCreated) {
    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    auto table = FilledTable('x');
    EXPECT_FALSE(LoadDeviceTable(*table, file.string()));
    EXPECT_EQ(table->EntryText(5), std::string(39, 'x'));
    EXPECT_FALSE(SaveDeviceTable(*table, file.string()));
    EXPECT_FALSE(fs::exists(file));
}

TEST(DeviceTable, UnreadableFileLeavesTheTableAsItWas) {
    TempDir dir;
    const auto sub = dir / "IpAddr.dat";
    fs::create_directory(sub);  // opens, but every read fails
    auto table = FilledTable('y');
    EXPECT_FALSE(LoadDeviceTable(*table, sub.string()));
    // Checks the whole table, since a load that fails halfway could have touched any part of it.
    for (std::size_t i = 0; i < kTableSize; ++i) ASSERT_EQ(table->Bytes()[i], 'y');
    EXPECT_FALSE(SaveDeviceTable(*table, sub.string()));
}

TEST(DeviceTable, UnterminatedEntriesStopAtTheirOwnEnd) {
    auto table = FilledTable('9');  // no zero anywhere, the last entry included
    EXPECT_EQ(table->EntryText(1), std::string(39, '9'));
    // Entry 100 is the last one, so a text running past its 39 characters would leave the heap
    // block.
    EXPECT_EQ(table->EntryText(100), std::string(39, '9'));

    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    WriteFile(file, std::vector<char>(kTableSize, '7'));
    ASSERT_TRUE(LoadDeviceTable(*table, file.string()));
    EXPECT_EQ(table->EntryText(100), std::string(39, '7'));
}

TEST(DeviceTable, EntryTextsAreBoundedAndIdsChecked) {
    DeviceTable table;
    const std::string longest(39, '1');
    EXPECT_TRUE(table.SetEntryText(100, longest));
    EXPECT_EQ(table.EntryText(100), longest);
    // An entry has 40 bytes and its text needs one for the zero, so 39 characters fit and 40 are
    // refused whole, not cut: the entry stays empty.
    EXPECT_FALSE(table.SetEntryText(3, std::string(40, '1')));
    EXPECT_EQ(table.EntryText(3), "");
    EXPECT_FALSE(table.SetEntryText(0, "1.2.3.4"));  // entry 0 holds the link mode
    EXPECT_FALSE(table.SetEntryText(101, "1.2.3.4"));
    EXPECT_EQ(table.EntryText(-1), "");
    EXPECT_EQ(table.EntryText(101), "");

    // A shorter text over a longer one: its zero ends it, the rest is not interpreted.
    ASSERT_TRUE(table.SetEntryText(4, "10.0.0.100"));
    ASSERT_TRUE(table.SetEntryText(4, "0"));
    EXPECT_EQ(table.EntryText(4), "0");
}

TEST(DeviceTable, EntryZeroIsWrittenBackAsRead) {
    TempDir dir;
    const auto file = dir / "IpAddr.dat";
    auto content = Pattern(kTableSize);
    content[0] = 1;  // Net
    WriteFile(file, content);
    DeviceTable table;
    ASSERT_TRUE(LoadDeviceTable(table, file.string()));
    EXPECT_EQ(table.StoredLinkMode(), 1);
    ASSERT_TRUE(table.SetEntryText(3, "10.1.1.3"));
    ASSERT_TRUE(SaveDeviceTable(table, file.string()));
    const auto saved = ReadFile(file);
    // Changing entry 3 must not disturb the 39 bytes behind the link mode byte, which the file has
    // to get back as they were.
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + kEntrySize, content.begin()));
}

}  // namespace
}  // namespace ncferry::devices
