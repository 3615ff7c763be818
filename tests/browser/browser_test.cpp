/*
 * Checks the directory browser from its string helpers up to whole listings. The first tests call
 * functions and value types directly: backslash search in GBK text, parsing of 20-byte records,
 * path movement, command texts and protected names. The later ones drive a RemoteBrowser, whose
 * requests pass through a FileService and a TransactionEngine to a FakeNc that the fixture answers
 * from a map of listings. A test fills that map, and sometimes a false announced length, before it
 * calls the browser, then compares result codes, rows, state and the requests sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/dir_entry.h"
#include "browser/directory_state.h"
#include "browser/find_last.h"
#include "browser/remote_browser.h"
#include "browser/remote_commands.h"
#include "fileservice/fake_nc.h"

namespace ncferry::browser {
namespace {

using testing::FakeNc;
using testing::Request;

// Builds one raw record: attribute at offset 0, name at 1 to 9, extension at 10 to 15, size at 16
// to 19. Longer texts are cut to their field, so they cannot spill into the next one.
std::vector<std::uint8_t> Record(std::uint8_t attribute, std::string name, std::string ext,
                                 std::uint32_t size) {
    // Zero filling matters: a shorter name or extension is ended by the zeros left behind it.
    std::vector<std::uint8_t> r(kDirEntrySize, 0);
    r[0] = attribute;
    std::copy(name.begin(), name.begin() + static_cast<long>(std::min<std::size_t>(name.size(), 9)),
              r.begin() + 1);
    std::copy(ext.begin(), ext.begin() + static_cast<long>(std::min<std::size_t>(ext.size(), 6)),
              r.begin() + 10);
    // Least significant byte first: 1023 is 0x3FF and becomes FF 03 00 00.
    for (int i = 0; i < 4; ++i) r[16 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return r;
}

std::vector<std::uint8_t> WithSizeBytes(std::vector<std::uint8_t> record,
                                        std::array<std::uint8_t, 4> size) {
    // Overwrites the size that Record encoded, so a test can fix the byte order by hand instead of
    // trusting the shift loop that builds the other records.
    std::copy(size.begin(), size.end(), record.begin() + 16);
    return record;
}

// Results are byte offsets, with -1 for no match. In the first case the ten characters of
// %DirList%% put backslashes at 10, 14 and 18, and the last one wins.
TEST(FindLast, FindsTheRightmostWholeMatch) {
    struct {
        std::string text, pattern;
        int at;
    } const cases[] = {{"%DirList%%\\PRG\\SUB\\", "\\", 18},
                       {"\\", "\\", 0},
                       {"abc", "\\", -1},
                       {"", "\\", -1},
                       {"abab", "ab", 2},
                       {"aba", "ba", 1},
                       {"ab", "abc", -1},
                       {"C:\\dir\\DROPGLUE.CNC", "\\", 6},
                       // GBK 運 is DF 5C: its second byte is no separator.
                       {"\\PRG\\\xDF\x5C", "\\", 4},
                       {"\\\xDF\x5C\\", "\\", 3},
                       {"\xD5\x5C", "\\", -1}};
    for (const auto& c : cases) EXPECT_EQ(FindLast(c.text, c.pattern), c.at) << c.text;
}

struct RowCase {
    const char* name;
    std::vector<std::uint8_t> record;
    std::string file, size, type;
    // Three separate answers, not one: attribute 1 shows the directory image yet counts as neither
    // directory nor file, and 33 gets none of the three.
    bool dirImage, isDir, isFile;
};

class ListingRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ListingRows, ShowCaptionSizeTypeAndImage) {
    const auto& c = GetParam();
    // The span has a fixed extent, so the vector must hold at least kDirEntrySize bytes; Record
    // allocates exactly that many.
    const auto e =
        ParseDirEntry(std::span<const std::uint8_t, kDirEntrySize>(c.record.data(), kDirEntrySize));
    EXPECT_EQ(e.FileText(), c.file);
    EXPECT_EQ(e.SizeText(), c.size);
    EXPECT_EQ(e.TypeText(), c.type);
    EXPECT_EQ(e.ShowsDirectoryImage(), c.dirImage);
    EXPECT_EQ(e.IsDirectory(), c.isDir);
    EXPECT_EQ(e.IsFile(), c.isFile);
}

// Sizes are whole kilobytes rounded down: 1023 gives 0 KB, while 1024 and 2047 both give 1 KB. The
// type column is the attribute in decimal. LowAttribute also shows that an entry with the
// directory image drops its extension from the caption.
INSTANTIATE_TEST_SUITE_P(
    Browser, ListingRows,
    ::testing::Values(
        RowCase{"Directory", Record(16, "PRG", "", 0), "PRG", "0 KB", "16", true, true, false},
        RowCase{"File", Record(32, "DROPGLUE", "CNC", 1023), "DROPGLUE.CNC", "0 KB", "32", false,
                false, true},
        RowCase{"OtherAttribute", Record(33, "A", "B", 1024), "A.B", "1 KB", "33", false, false,
                false},
        RowCase{"LowAttribute", Record(1, "VOL", "X", 2047), "VOL", "1 KB", "1", true, false,
                false},
        // Bytes 00 04 00 00: 1,024 least significant byte first (256 KB the other way round).
        RowCase{"LittleEndianSize", WithSizeBytes(Record(32, "F", "", 0), {0x00, 0x04, 0x00, 0x00}),
                "F.", "1 KB", "32", false, false, true},
        // Control bytes stay in the name as they came; nothing reads past the record.
        RowCase{"ControlBytes", Record(32, "A\x01\x1b", "\x7f", 20), "A\x01\x1b.\x7f", "0 KB", "32",
                false, false, true},
        // Fields without a zero end at their own last byte.
        RowCase{"FullFields", Record(32, "NINECHARS", "SIXEXT", 5), "NINECHARS.SIXEXT", "0 KB",
                "32", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two records take 40 bytes, so 45 leaves five stray bytes. They are filled with 0x77 rather than
// zero, so a third row built from them would not pass for an empty one.
TEST(ParseListing, IgnoresAPartialRecordAtTheEnd) {
    std::vector<std::uint8_t> listing = Record(16, "A", "", 0);
    const auto b = Record(32, "B", "NC", 10);
    listing.insert(listing.end(), b.begin(), b.end());
    listing.resize(45, 0x77);
    const auto rows = ParseListing(listing);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].FileText(), "B.NC");
}

// The command text and the remote path are cut by separate calls, so a caller has to pair
// CommandUp with PathUp to keep both on the same directory.
TEST(DirectoryState, MovesDownAndUpKeepingBothTextsInStep) {
    DirectoryState s;
    EXPECT_EQ(s.DirCommand(), "%DirList%%\\");
    EXPECT_EQ(s.RemotePath(), "\\");
    ASSERT_TRUE(s.Enter("PRG"));
    ASSERT_TRUE(s.Enter("SUB"));
    EXPECT_EQ(s.DirCommand(), "%DirList%%\\PRG\\SUB\\");
    EXPECT_EQ(s.RemotePath(), "\\PRG\\SUB\\");
    s.CommandUp();
    s.PathUp();
    EXPECT_EQ(s.DirCommand(), "%DirList%%\\PRG\\");
    EXPECT_EQ(s.RemotePath(), "\\PRG\\");
    s.CommandUp();
    s.PathUp();
    EXPECT_TRUE(s.CommandIsRoot());
    EXPECT_TRUE(s.PathIsRoot());
    s.CommandUp();  // at the root nothing moves
    s.PathUp();
    EXPECT_EQ(s.DirCommand(), "%DirList%%\\");
    EXPECT_EQ(s.RemotePath(), "\\");
}

// Directories whose GBK names end in a 0x5C byte (錦 E5 5C, 運 DF 5C) go up whole.
TEST(DirectoryState, UpCutsWholeCharactersOnly) {
    // The path holds 0x5C bytes that are second halves of characters. Cutting at the last such
    // byte would leave half a name, so going up has to step over A運 as one piece and stop at the
    // separator behind 錦.
    DirectoryState s;
    ASSERT_TRUE(s.Enter("\xE5\x5C"));
    ASSERT_TRUE(s.Enter("A\xDF\x5C"));
    EXPECT_EQ(s.RemotePath(), "\\\xE5\x5C\\A\xDF\x5C\\");
    s.CommandUp();
    s.PathUp();
    EXPECT_EQ(s.DirCommand(), "%DirList%%\\\xE5\x5C\\");
    EXPECT_EQ(s.RemotePath(), "\\\xE5\x5C\\");
    s.CommandUp();
    s.PathUp();
    EXPECT_TRUE(s.CommandIsRoot());
    EXPECT_TRUE(s.PathIsRoot());
    // A name that ends in a first byte would swallow the separator behind it.
    EXPECT_FALSE(s.Enter("AB\xE5"));
    // The refused name must leave the state untouched, so it is still at the root.
    EXPECT_TRUE(s.PathIsRoot());
}

TEST(DirectoryState, RefusesAPathPast255Characters) {
    DirectoryState s;
    // "%DirList%%\" is 11 characters: 243 more and a backslash make exactly 255.
    ASSERT_TRUE(s.Enter(std::string(243, 'D')));
    EXPECT_EQ(s.DirCommand().size(), 255u);
    // The limit is reached by the command text first: the remote path is ten characters shorter,
    // 245 here. A refusal has to leave both texts alone, or they would name different directories.
    const auto before = s;
    EXPECT_FALSE(s.Enter(""));
    EXPECT_EQ(s.DirCommand(), before.DirCommand());
    EXPECT_EQ(s.RemotePath(), before.RemotePath());
}

// Each row that is not a file is selected right after a file, so the empty name proves that the
// old selection was cleared and not merely never set. A null pointer, meaning no row, clears it
// too.
TEST(DirectoryState, SelectionTakesFileRowsOnly) {
    DirectoryState s;
    const DirEntry file{32, "A", "CNC", 1};
    const DirEntry dir{16, "PRG", "", 0};
    const DirEntry other{33, "B", "X", 1};
    s.Select(&file);
    EXPECT_EQ(s.SelectedFileName(), "A.CNC");
    s.Select(&dir);
    EXPECT_EQ(s.SelectedFileName(), "");
    s.Select(&file);
    s.Select(&other);
    EXPECT_EQ(s.SelectedFileName(), "");
    s.Select(&file);
    s.Select(nullptr);
    EXPECT_EQ(s.SelectedFileName(), "");
}

// The builders return an optional that is empty when the text would pass 99 characters, so an
// overlong name is refused and not cut to another file's name. The bound covers prefix, path and
// name together.
TEST(RemoteCommands, TextsAndTheirBound) {
    EXPECT_EQ(DeleteFileCommand("\\PRG\\", "DROPGLUE.CNC"), "%DeleteFile%\\PRG\\DROPGLUE.CNC");
    EXPECT_EQ(CreateDirCommand("\\", "NewDir"), "%CreateDir%\\NewDir");
    EXPECT_EQ(DeleteDirCommand("\\PRG\\", "OLD"), "%DeleteDir%\\PRG\\OLD");
    EXPECT_EQ(RemoteFileName("\\PRG\\", "A.CNC"), "\\PRG\\A.CNC");
    // 12 + 1 + 86 = 99 characters fit; one more does not.
    EXPECT_TRUE(DeleteFileCommand("\\", std::string(86, 'f')).has_value());
    EXPECT_FALSE(DeleteFileCommand("\\", std::string(87, 'f')).has_value());
    EXPECT_TRUE(RemoteFileName("\\", std::string(98, 'f')).has_value());
    EXPECT_FALSE(RemoteFileName("\\", std::string(99, 'f')).has_value());
}

// The comparison is exact: other letter case, a trailing space or a longer name is enough to make
// a name unprotected. Files and directories are checked against separate lists.
TEST(RemoteCommands, ProtectedNamesCountLetterCase) {
    EXPECT_TRUE(IsProtectedFile("QRXROM.BIN"));
    EXPECT_FALSE(IsProtectedFile("qrxrom.bin"));
    EXPECT_FALSE(IsProtectedFile("QRXROM.BIN "));
    EXPECT_TRUE(IsProtectedDirectory("PRG"));
    EXPECT_TRUE(IsProtectedDirectory("QRX"));
    EXPECT_FALSE(IsProtectedDirectory("prg"));
    EXPECT_FALSE(IsProtectedDirectory("PRG2"));
    EXPECT_FALSE(IsProtectedFile("PRG"));  // a file named PRG is not a system directory
}

// ---- listing through the file service ----

class BrowserTest : public ::testing::Test {
  protected:
    // Binding puts the fake NC behind the engine, and the script routes the requests it receives
    // to Serve. The lambda captures `this`, so it reads the maps and fields as the test last set
    // them.
    void SetUp() override {
        nc.Bind(engine);
        nc.script = [this](const Request& r, FakeNc& n) { Serve(r, n); };
    }

    // Directory listings keyed by DirCommand; a missing one is refused with code 0xE2.
    void Serve(const Request& r, FakeNc& n) {
        // Block 0 opens a transfer and carries the directory text; higher numbers ask for the data
        // blocks, counted from 1.
        const std::int32_t b = r.BlockNumber();
        if (b == 0) {
            const auto it = dirs.find(r.Text());
            if (it == dirs.end()) return n.Exception(r, 0xE2);
            // Later blocks are cut from this copy without another look at `dirs`, so one listing
            // stays consistent until the next block 0.
            current = it->second;
            const auto total = announced.value_or(static_cast<std::uint32_t>(current.size()));
            // Rounds up to blocks of 246 bytes: 30 records are 600 bytes, and (600 + 245) / 246 is
            // 3. An announced length changes the total and this count, but not the data served.
            const auto blocks = announced ? static_cast<std::uint32_t>((*announced + 245) / 246)
                                          : static_cast<std::uint32_t>((current.size() + 245) / 246);
            return n.Reply(r, testing::HeaderBody(0, blocks, total));
        }
        const auto from = static_cast<std::size_t>(b - 1) * 246;
        // The last block may be short: for 600 bytes, block 3 starts at 492 and carries 108. The
        // start is not clamped, so a requested block must not begin past the end of `current`.
        const auto to = std::min(current.size(), from + 246);
        n.Reply(r, testing::Body(static_cast<std::uint32_t>(b),
                                 {current.begin() + static_cast<long>(from),
                                  current.begin() + static_cast<long>(to)}));
    }

    // Rows are named F0.NC, F1.NC and so on, which lets a test tell from a caption which record
    // landed where. Attribute 32 makes files and 16 makes directories.
    std::vector<std::uint8_t> Listing(int records, std::uint8_t attribute = 32) {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < records; ++i) {
            const auto r = Record(attribute, "F" + std::to_string(i), "NC", 100);
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }

    // Declaration order is construction order: the service is built on the engine and the browser
    // on the service, so these must stay in this sequence.
    protocol::TransactionEngine engine;
    FakeNc nc;
    fileservice::FileService service{engine};
    RemoteBrowser browser{service};
    std::map<std::string, std::vector<std::uint8_t>> dirs;
    std::vector<std::uint8_t> current;
    // When set, the header claims this many bytes whatever the listing really holds.
    std::optional<std::uint32_t> announced;
};

TEST_F(BrowserTest, RowsFollowTheListing) {
    dirs["%DirList%%\\"] = Listing(30);
    ASSERT_EQ(browser.GoRoot(1), 0);
    EXPECT_EQ(browser.Rows().size(), 30u);
    EXPECT_EQ(browser.Rows()[29].FileText(), "F29.NC");
    // An empty directory is a success with a total of zero. It must clear the 30 earlier rows, not
    // leave them standing.
    dirs["%DirList%%\\"] = {};
    ASSERT_EQ(browser.ListDirectory(1), 0);
    EXPECT_TRUE(browser.Rows().empty());
}

TEST_F(BrowserTest, FailedEntryPutsTheStateAndRowsBack) {
    dirs["%DirList%%\\"] = Listing(3, 16);
    dirs["%DirList%%\\F0\\"] = Listing(1);
    ASSERT_EQ(browser.GoRoot(1), 0);
    // F1 is a row but has no listing in `dirs`, so the NC refuses it with 0xE2. The browser must
    // then be back at the root in both texts, with the three old rows.
    EXPECT_EQ(browser.EnterDirectory(1, "F1"), 0xE2);
    EXPECT_EQ(browser.State().DirCommand(), "%DirList%%\\");
    EXPECT_EQ(browser.State().RemotePath(), "\\");
    EXPECT_EQ(browser.Rows().size(), 3u);
    ASSERT_EQ(browser.EnterDirectory(1, "F0"), 0);
    EXPECT_EQ(browser.State().RemotePath(), "\\F0\\");
    EXPECT_EQ(browser.Rows().size(), 1u);
}

TEST_F(BrowserTest, GoingUpCutsEvenWhenTheListingFailsAndSendsNothingAtTheRoot) {
    dirs["%DirList%%\\"] = Listing(2, 16);
    dirs["%DirList%%\\A\\"] = Listing(1, 16);
    dirs["%DirList%%\\A\\B\\"] = Listing(1);
    ASSERT_EQ(browser.EnterDirectory(1, "A"), 0);
    ASSERT_EQ(browser.EnterDirectory(1, "B"), 0);
    dirs.erase("%DirList%%\\A\\");
    EXPECT_EQ(browser.GoUp(1), std::optional<fileservice::ResultCode>(0xE2));
    EXPECT_EQ(browser.State().DirCommand(), "%DirList%%\\A\\");
    EXPECT_EQ(browser.State().RemotePath(), "\\A\\");
    EXPECT_EQ(browser.GoUp(1), std::optional<fileservice::ResultCode>(0));
    const auto sent = nc.requests.size();
    // An empty optional says that no listing was tried, which differs from 0, a listing that
    // succeeded. The unchanged request count confirms it.
    EXPECT_EQ(browser.GoUp(1), std::nullopt);
    EXPECT_EQ(nc.requests.size(), sent);
}

TEST_F(BrowserTest, RowsNeverComeFromBytesThisListingDidNotBring) {
    dirs["%DirList%%\\"] = Listing(5);
    // Five rows are read first so that 100 bytes of older data have passed through. If rows were
    // counted from the announced 100 bytes, three stale or blank ones would follow the two real
    // ones.
    ASSERT_EQ(browser.GoRoot(1), 0);
    dirs["%DirList%%\\"] = Listing(2);
    announced = 100;  // the header claims five records; two came
    ASSERT_EQ(browser.ListDirectory(1), 0);
    EXPECT_EQ(browser.Rows().size(), 2u);
    announced = 45;  // a partial record is ignored
    ASSERT_EQ(browser.ListDirectory(1), 0);
    EXPECT_EQ(browser.Rows().size(), 2u);
}

// A listing of any length the NC announces is read, up to a bound that keeps an NC's header
// from asking for gigabytes; past it the read fails at the header and the rows stay.
TEST_F(BrowserTest, ListingsOfAnyLengthUpToTheBound) {
    dirs["%DirList%%\\"] = Listing(4);
    ASSERT_EQ(browser.GoRoot(1), 0);
    // Many blocks are needed: 5000 records are 100,000 bytes, or 407 blocks. Since 246 is no
    // multiple of 20, records straddle block borders, and the last caption shows that they were
    // joined properly.
    for (const int records : {1025, 5000}) {
        dirs["%DirList%%\\"] = Listing(records);
        ASSERT_EQ(browser.ListDirectory(1), 0) << records;
        EXPECT_EQ(browser.Rows().size(), static_cast<std::size_t>(records));
        EXPECT_EQ(browser.Rows().back().FileText(), "F" + std::to_string(records - 1) + ".NC");
    }
    // One record past the bound. Only the header claims this length; the listing itself is still
    // the 5000 records from the loop.
    announced = static_cast<std::uint32_t>(kMaxListingBytes + kDirEntrySize);
    nc.requests.clear();
    EXPECT_EQ(browser.ListDirectory(1), fileservice::result::kDestinationFull);
    EXPECT_EQ(browser.Rows().size(), 5000u);
    EXPECT_EQ(nc.requests.size(), 1u);  // refused at the header, no block asked for
}

}  // namespace
}  // namespace ncferry::browser
