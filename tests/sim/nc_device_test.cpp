// The file service of one device, driven body by body, over both kinds of file tree.
#include "sim/nc_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/block_client.h"
#include "sim/disk_tree.h"
#include "sim/exception_codes.h"
#include "sim/memory_tree.h"
#include "sim/temp_dir.h"

namespace ncferry::sim {
namespace {

using testing::BlockBody;
using testing::BlockClient;
using testing::Bytes;
using testing::CommandBody;
using testing::CountFor;
using testing::GetBe32;
using testing::HeaderBody;
using testing::Pattern;
using testing::TempDir;

// kCmd carries commands and asks for the blocks of a read; kData carries the header and the blocks
// of a write.
constexpr std::uint8_t kCmd = 0x24;
constexpr std::uint8_t kData = 0x25;

enum class TreeKind { Memory, Disk };
void PrintTo(TreeKind v, std::ostream* os) {
    *os << (v == TreeKind::Disk ? "Disk" : "Memory");
}

// Runs each test once per kind of tree, on a device that already holds an empty \PRG directory.
// Requests go from client_ through Exchange to the device, and reply_ keeps the last raw reply.
class DeviceTest : public ::testing::TestWithParam<TreeKind> {
  protected:
    void SetUp() override {
        std::unique_ptr<FileTree> tree;
        if (GetParam() == TreeKind::Disk) {
            tree = std::make_unique<DiskTree>(dir_.Path());
        } else {
            tree = std::make_unique<MemoryTree>();
        }
        device_ = std::make_unique<NcDevice>(std::move(tree), DeviceSettings{}, nullptr);
        // The directory is made through the device itself, because a write into a missing
        // directory is refused with kCannotOpen. If this fails, the test body does not run.
        ASSERT_EQ(client_.Command("%CreateDir%\\PRG"), 0);
    }

    // Returns 0 for a normal reply and the exception code otherwise, in which case `body` still
    // holds the request. Only the first `length` bytes of the reply buffer belong to the reply.
    // The clock stands still at TimePoint{}.
    std::uint8_t Exchange(std::uint8_t function, Bytes& body) {
        device_->Respond(function, body, TimePoint{}, reply_);
        if (reply_.exception) return reply_.code;
        body.assign(reply_.body.begin(), reply_.body.begin() + reply_.length);
        return 0;
    }
    Bytes Listing(const std::string& dir) {
        Bytes data;
        EXPECT_EQ(client_.Read("%DirList%%" + dir, data), 0);
        return data;
    }
    std::vector<std::string> ListedNames(const std::string& dir) {
        return testing::ListedNames(Listing(dir));
    }

    // Declared before device_ so that it is destroyed after it: the disk tree must be gone before
    // its folder is.
    TempDir dir_;
    std::unique_ptr<NcDevice> device_;
    Reply reply_;
    BlockClient client_{[this](std::uint8_t f, Bytes& b) { return Exchange(f, b); }};
};

TEST_P(DeviceTest, ListingRecordsCarryAttributeNameExtensionAndLittleEndianSize) {
    // The mask leaves 0x0304, so the file has 772 bytes. Its two low size bytes differ, which
    // makes the byte order visible in the last check.
    ASSERT_EQ(client_.Write("\\PRG\\DROPGLUE.CNC", Pattern(0x01020304 & 0xFFFF)), 0);
    ASSERT_EQ(client_.Command("%CreateDir%\\PRG\\SUB"), 0);
    const Bytes data = Listing("\\PRG\\");
    // Two records of 20 bytes: attribute (1), name padded with zeros (9), extension padded with
    // zeros (6) and size (4).
    ASSERT_EQ(data.size(), 40u);
    // Directories first.
    EXPECT_EQ(data[0], 0x10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[1]), 3), "SUB");
    EXPECT_EQ(data[4], 0);
    const std::uint8_t* file = &data[20];
    EXPECT_EQ(file[0], 0x20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file + 1), 9),
              std::string("DROPGLUE\0", 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file + 10), 6),
              std::string("CNC\0\0\0", 6));
    EXPECT_EQ((Bytes{file[16], file[17], file[18], file[19]}), (Bytes{0x04, 0x03, 0, 0}));
}

TEST_P(DeviceTest, ListingOfManyEntriesComesInBlocksOf246Bytes) {
    // 30 records of 20 bytes make 600 bytes, sent as blocks of 246, 246 and 108. As 246 is not a
    // multiple of 20, a record can straddle two blocks: the first block ends 6 bytes into record
    // 13.
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(client_.Write("\\PRG\\F" + std::to_string(i) + ".NC", Pattern(i)), 0);
    }
    ASSERT_EQ(client_.Command("%DirList%%\\PRG\\"), 0);
    // The reply to the command announces the block count at offset 4 and the total size at offset
    // 8, both big-endian.
    EXPECT_EQ(GetBe32(client_.Reply(), 4), CountFor(30 * 20));
    EXPECT_EQ(GetBe32(client_.Reply(), 8), 600u);
    ASSERT_EQ(client_.Send(kCmd, BlockBody(1)), 0);
    EXPECT_EQ(client_.Reply().size(), 4u + 246u);
    // Block 2 is passed over on purpose: the blocks of a read may be asked for in any order,
    // unlike those of a write. The 4 extra bytes in each reply are the echoed block number.
    ASSERT_EQ(client_.Send(kCmd, BlockBody(3)), 0);
    EXPECT_EQ(client_.Reply().size(), 4u + 600u - 2 * 246u);
    EXPECT_EQ(ListedNames("\\PRG\\").size(), 30u);
}

TEST_P(DeviceTest, WriteThenReadGivesTheSameBytes) {
    // The sizes sit around the block limit of 246: just below, equal, just above and exactly two
    // blocks. 5000 needs 20 full blocks and one of 80 bytes. Each round overwrites the file of the
    // round before.
    for (const std::size_t size : {0u, 1u, 245u, 246u, 247u, 492u, 5000u}) {
        SCOPED_TRACE(size);
        const Bytes content = Pattern(size, static_cast<std::uint32_t>(size));
        ASSERT_EQ(client_.Write("\\PRG\\RT.CNC", content), 0);
        Bytes back;
        ASSERT_EQ(client_.Read("\\PRG\\RT.CNC", back), 0);
        EXPECT_EQ(back, content);
    }
}

TEST_P(DeviceTest, AFileAppearsOnlyWithItsLastBlock) {
    const Bytes content = Pattern(600);
    ASSERT_EQ(client_.Send(kData, HeaderBody(3, 600, "\\PRG\\NEW.CNC")), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(1, {content.data(), 246})), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(2, {content.data() + 246, 246})), 0);
    // The listing and the failed read below come between blocks 2 and 3 of the write. That block 3
    // is still taken afterwards shows that a read does not disturb an open write.
    EXPECT_TRUE(ListedNames("\\PRG\\").empty());
    Bytes back;
    EXPECT_EQ(client_.Read("\\PRG\\NEW.CNC", back), exception::kCannotOpen);

    ASSERT_EQ(client_.Send(kData, BlockBody(3, {content.data() + 492, 108})), 0);
    ASSERT_EQ(client_.Read("\\PRG\\NEW.CNC", back), 0);
    EXPECT_EQ(back, content);
}

TEST_P(DeviceTest, AnOverwriteKeepsTheOldContentUntilItsLastBlock) {
    const Bytes before = Pattern(300, 1);
    const Bytes after = Pattern(300, 2);
    ASSERT_EQ(client_.Write("\\PRG\\A.CNC", before), 0);
    // The header names an existing file, and neither it nor block 1 may touch the stored content.
    // Block 2, with the last 54 bytes, is deliberately not sent.
    ASSERT_EQ(client_.Send(kData, HeaderBody(2, 300, "\\PRG\\A.CNC")), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(1, {after.data(), 246})), 0);
    Bytes back;
    ASSERT_EQ(client_.Read("\\PRG\\A.CNC", back), 0);
    EXPECT_EQ(back, before);
}

// Ways a write can break off; none of them leaves a file.
struct BrokenWrite {
    const char* name;
    std::uint8_t function;
    std::function<Bytes()> second;  // what follows block 1 of a three-block write
    // The reply to the `second` body alone. It is 0 where that body is a valid request in itself,
    // even though it ends the write in progress.
    std::uint8_t expected;
    friend void PrintTo(const BrokenWrite& c, std::ostream* os) { *os << c.name; }
};

// Has no shared set-up: each of the ten combinations of tree and break builds its own device in
// the test body.
class BrokenWrites : public ::testing::TestWithParam<std::tuple<TreeKind, BrokenWrite>> {};

TEST_P(BrokenWrites, LeaveNoFile) {
    TempDir dir;
    std::unique_ptr<FileTree> tree;
    if (std::get<0>(GetParam()) == TreeKind::Disk) {
        tree = std::make_unique<DiskTree>(dir.Path());
    } else {
        tree = std::make_unique<MemoryTree>();
    }
    NcDevice device(std::move(tree), DeviceSettings{}, nullptr);
    Reply reply;
    // Gives the code in the same way as DeviceTest::Exchange, but drops the reply body, as only
    // success or failure matters here.
    const auto send = [&](std::uint8_t fn, const Bytes& body) {
        device.Respond(fn, body, TimePoint{}, reply);
        return reply.exception ? reply.code : std::uint8_t{0};
    };
    const Bytes content = Pattern(600);
    const auto& c = std::get<1>(GetParam());
    ASSERT_EQ(send(kData, HeaderBody(3, 600, "\\A.CNC")), 0);
    ASSERT_EQ(send(kData, BlockBody(1, {content.data(), 246})), 0);
    // This body arrives in the place of block 2, so the write stands at 246 of 600 bytes when it
    // breaks off.
    EXPECT_EQ(send(c.function, c.second()), c.expected);
    // The rest of the original write no longer completes anything.
    send(kData, BlockBody(2, {content.data() + 246, 246}));
    // The replies to these two blocks are not checked, since what counts is only that \A.CNC does
    // not exist afterwards.
    send(kData, BlockBody(3, {content.data() + 492, 108}));
    EXPECT_EQ(send(kCmd, CommandBody("\\A.CNC")), exception::kCannotOpen);
}

// SkippedBlock jumps from block 1 to block 3. ShortBlock has the right number but 10 bytes, where
// 354 are still due and block 2 must therefore be full at 246. The two header cases show that a
// new header replaces the open write without an abort.
INSTANTIATE_TEST_SUITE_P(
    NcDevice, BrokenWrites,
    ::testing::Combine(
        ::testing::Values(TreeKind::Memory, TreeKind::Disk),
        ::testing::Values(
            BrokenWrite{"AbortBlock", kData,
                        [] { return BlockBody(testing::kAbort, Pattern(246)); }, 0},
            BrokenWrite{"NewHeader", kData, [] { return HeaderBody(1, 5, "\\B.CNC"); }, 0},
            BrokenWrite{"SkippedBlock", kData, [] { return BlockBody(3, Pattern(108)); },
                        exception::kInvalidData},
            BrokenWrite{"ShortBlock", kData, [] { return BlockBody(2, Pattern(10)); },
                        exception::kInvalidData},
            BrokenWrite{"DncHeader", kData, [] { return HeaderBody(0, 0, "%NetDNCRun"); }, 0})),
    [](const auto& info) {
        // The test framework needs unique names made of letters, digits and underscores, so the
        // two parts are joined directly, as in "DiskAbortBlock".
        return std::string(std::get<0>(info.param) == TreeKind::Disk ? "Disk" : "Memory") +
               std::get<1>(info.param).name;
    });

TEST_P(DeviceTest, ARepeatedBlockIsTakenOnce) {
    // The workstation repeats a block whose reply it lost; the file must not grow.
    const Bytes content = Pattern(300);
    ASSERT_EQ(client_.Send(kData, HeaderBody(2, 300, "\\PRG\\R.CNC")), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(1, {content.data(), 246})), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(1, {content.data(), 246})), 0);
    ASSERT_EQ(client_.Send(kData, BlockBody(2, {content.data() + 246, 54})), 0);
    // By now the file is complete, yet the repeat of its last block still gets a normal reply
    // instead of "no write open".
    ASSERT_EQ(client_.Send(kData, BlockBody(2, {content.data() + 246, 54})), 0);
    Bytes back;
    ASSERT_EQ(client_.Read("\\PRG\\R.CNC", back), 0);
    EXPECT_EQ(back, content);
}

TEST_P(DeviceTest, HeadersAnnouncingImpossibleSizesAreRefused) {
    // 100 bytes fit in one block, so a count of 2 contradicts the size. In the next request the
    // count equals the size in bytes, which cannot be right either.
    EXPECT_EQ(client_.Send(kData, HeaderBody(2, 100, "\\PRG\\X.CNC")), exception::kInvalidData);
    EXPECT_EQ(client_.Send(kData, HeaderBody(0xFFFFFFFF, 0xFFFFFFFF, "\\PRG\\X.CNC")),
              exception::kInvalidData);
    // Here count and size agree, so the header is well formed and the refusal is about the size
    // itself, hence the different code.
    EXPECT_EQ(client_.Send(kData, HeaderBody(CountFor(0x7FFFFFFF), 0x7FFFFFFF, "\\PRG\\X.CNC")),
              exception::kOperationFailed);
    // This body ends before any path.
    EXPECT_EQ(client_.Send(kData, Bytes{0, 0, 0, 0, 0, 0, 0, 1}), exception::kInvalidData);
    EXPECT_EQ(client_.Send(kData, HeaderBody(1, 1, "\\NODIR\\X.CNC")), exception::kCannotOpen);
    // "\PRG" parses as a file name without extension, but a directory of that name exists. The
    // refusal comes with the header, before any data is sent.
    EXPECT_EQ(client_.Send(kData, HeaderBody(1, 1, "\\PRG")), exception::kOperationFailed);
    EXPECT_TRUE(ListedNames("\\PRG\\").empty());
}

// The codes follow one pattern: kCannotOpen when the target or its parent is missing,
// kOperationFailed when something is there but stands in the way (duplicate, not empty, wrong
// kind), and kInvalidData when the path does not parse.
TEST_P(DeviceTest, DeleteCreateAndTheirRefusals) {
    ASSERT_EQ(client_.Write("\\PRG\\A.CNC", Pattern(10)), 0);
    EXPECT_EQ(client_.Command("%CreateDir%\\PRG\\NewDir"), 0);
    EXPECT_EQ(client_.Command("%CreateDir%\\PRG\\NewDir"), exception::kOperationFailed);
    EXPECT_EQ(client_.Command("%CreateDir%\\NODIR\\X"), exception::kCannotOpen);
    // NewDir was made after A.CNC but is listed before it, since directories come first.
    EXPECT_EQ(ListedNames("\\PRG\\"), (std::vector<std::string>{"NewDir", "A.CNC"}));

    ASSERT_EQ(client_.Write("\\PRG\\NewDir\\B.NC", Pattern(10)), 0);
    EXPECT_EQ(client_.Command("%DeleteDir%\\PRG\\NewDir"), exception::kOperationFailed);
    EXPECT_EQ(client_.Command("%DeleteFile%\\PRG\\NewDir"), exception::kOperationFailed);
    EXPECT_EQ(client_.Command("%DeleteDir%\\PRG\\A.CNC"), exception::kInvalidData);  // no dir name
    // Without an extension the name passes as a directory name, so the refusal below depends on
    // what the entry is and not on how its path is written.
    ASSERT_EQ(client_.Write("\\PRG\\PLAIN", Pattern(3)), 0);
    EXPECT_EQ(client_.Command("%DeleteDir%\\PRG\\PLAIN"), exception::kOperationFailed);
    EXPECT_EQ(client_.Command("%DeleteFile%\\PRG\\PLAIN"), 0);
    EXPECT_EQ(client_.Command("%DeleteFile%\\PRG\\NewDir\\B.NC"), 0);
    EXPECT_EQ(client_.Command("%DeleteFile%\\PRG\\NewDir\\B.NC"), exception::kCannotOpen);
    // The same command failed above while B.NC was still inside; only an empty directory can be
    // deleted.
    EXPECT_EQ(client_.Command("%DeleteDir%\\PRG\\NewDir"), 0);
    EXPECT_EQ(client_.Command("%DeleteDir%\\PRG\\NewDir"), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%DeleteFile%\\PRG\\A.CNC"), 0);
    EXPECT_TRUE(ListedNames("\\PRG\\").empty());
}

TEST_P(DeviceTest, RequestsThatMakeNoSenseGetTheirExceptionCode) {
    // The command text is a valid one, so the function code is the only reason for the refusal.
    EXPECT_EQ(client_.Send(0x03, CommandBody("%SearchId")), exception::kUnknownFunction);
    // Three bytes cannot hold the four-byte block number that starts a body.
    EXPECT_EQ(client_.Send(kCmd, Bytes{0, 0, 0}), exception::kInvalidData);
    EXPECT_EQ(client_.Command("%Format%"), exception::kUnknownCommand);
    // This name is known only as the path of a kData header, not as a command.
    EXPECT_EQ(client_.Command("%NetDNCRun"), exception::kUnknownCommand);
    EXPECT_EQ(client_.Command(""), exception::kInvalidData);
    EXPECT_EQ(client_.Command("\\PRG\\NONE.CNC"), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%DirList%%\\NONE\\"), exception::kCannotOpen);
    EXPECT_EQ(client_.Send(kCmd, BlockBody(1)), exception::kInvalidData);  // no read open
    EXPECT_EQ(client_.Send(kData, BlockBody(1, Pattern(5))), exception::kInvalidData);  // no write
    // A normal command still succeeds after the whole run of refusals.
    EXPECT_EQ(client_.Command("%SearchId"), 0);
}

TEST_P(DeviceTest, BlocksOfAReadMayBeAskedAgainAndTheAbortBlockGetsANormalReply) {
    // 500 bytes make three blocks of 246, 246 and 8, so block 4 below lies past the end.
    ASSERT_EQ(client_.Write("\\PRG\\A.CNC", Pattern(500)), 0);
    ASSERT_EQ(client_.Command("\\PRG\\A.CNC"), 0);
    EXPECT_EQ(GetBe32(client_.Reply(), 4), 3u);
    ASSERT_EQ(client_.Send(kCmd, BlockBody(2)), 0);
    const Bytes second = client_.Reply();
    ASSERT_EQ(client_.Send(kCmd, BlockBody(2)), 0);
    // The whole reply is compared, so the echoed number must match as well as the data.
    EXPECT_EQ(client_.Reply(), second);
    EXPECT_EQ(client_.Send(kCmd, BlockBody(4)), exception::kInvalidData);
    ASSERT_EQ(client_.Send(kCmd, BlockBody(testing::kAbort)), 0);
    EXPECT_EQ(GetBe32(client_.Reply(), 0), testing::kAbort);
    EXPECT_EQ(client_.Send(kCmd, BlockBody(3)), exception::kInvalidData);  // closed by the abort
}

// Every path that could leave the root is refused by every command that takes a path.
TEST_P(DeviceTest, PathsOutsideTheRootAreRefusedByEveryCommand) {
    // The first four leave the root, name a host path or have an empty component. The last two are
    // too long for a directory record: ten bytes against a name field of 9, and seven against an
    // extension field of 6.
    for (const std::string path : {"\\..\\X.CNC", "\\PRG\\..\\..\\X.CNC", "/tmp/X.CNC", "\\\\X.CNC",
                                   "\\ABCDEFGHIJ.CNC", "\\A.ABCDEFG"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(client_.Command(path), exception::kInvalidData);
        EXPECT_EQ(client_.Command("%DeleteFile%" + path), exception::kInvalidData);
        EXPECT_EQ(client_.Command("%CreateDir%" + path), exception::kInvalidData);
        EXPECT_EQ(client_.Command("%DeleteDir%" + path), exception::kInvalidData);
        // The backslash added at the end makes this a directory path, so the last component is
        // also checked under the rules for directory names.
        EXPECT_EQ(client_.Command("%DirList%%" + path + "\\"), exception::kInvalidData);
        EXPECT_EQ(client_.Send(kData, HeaderBody(1, 3, path)), exception::kInvalidData);
    }
}

// Builds its own device because the one in the fixture has default settings. The tree plays no
// part in the answer, so a memory tree serves for both kinds.
TEST_P(DeviceTest, StateQueryReadsTheConfiguredRecord) {
    Bytes state = Pattern(40);
    DeviceSettings settings;
    ASSERT_TRUE(settings.state.Assign(state));
    NcDevice device(std::make_unique<MemoryTree>(), settings, nullptr);
    // Unlike Exchange, this replaces `b` for an exception reply too.
    BlockClient client([&](std::uint8_t f, Bytes& b) {
        Reply r;
        device.Respond(f, b, TimePoint{}, r);
        b.assign(r.body.begin(), r.body.begin() + r.length);
        return r.exception ? r.code : std::uint8_t{0};
    });
    Bytes back;
    ASSERT_EQ(client.Read("%SystemInfoState", back), 0);
    EXPECT_EQ(back, state);
}

INSTANTIATE_TEST_SUITE_P(NcDevice, DeviceTest, ::testing::Values(TreeKind::Memory, TreeKind::Disk),
                         [](const auto& info) {
                             return std::string(info.param == TreeKind::Disk ? "Disk" : "Memory");
                         });

TEST(MemoryTree, SampleHoldsTheSystemFolderAndFiles) {
    auto tree = std::make_unique<MemoryTree>();
    SeedSample(*tree);
    NcPath root;
    ASSERT_TRUE(ParseDirPath("\\", root));
    std::vector<DirEntry> entries;
    ASSERT_EQ(tree->List(root, entries), TreeStatus::Ok);
    std::vector<std::string> names;
    // The names are copied into strings because `entries` is filled again by the second listing.
    for (const auto& e : entries) names.emplace_back(e.name.View());
    EXPECT_EQ(names, (std::vector<std::string>{"PRG", "QRX", "QRXROM.BIN"}));
    NcPath prg;
    ASSERT_TRUE(ParseDirPath("\\PRG\\", prg));
    ASSERT_EQ(tree->List(prg, entries), TreeStatus::Ok);
    // Only a lower bound, so adding sample programs does not break the test.
    EXPECT_GE(entries.size(), 2u);
}

TEST(MemoryTree, CapacityBoundsWhatWritesMayHold) {
    MemoryTree tree(1000);
    NcPath a, b;
    ASSERT_TRUE(ParseFilePath("\\A", a));
    ASSERT_TRUE(ParseFilePath("\\B", b));
    const Bytes content = Pattern(600);
    // 600 of 1000 bytes are now used, and a second 600 would make 1200. Replacing \A with 900
    // bytes fits because its old 600 no longer count; added up they would be 1500.
    EXPECT_EQ(tree.WriteFile(a, content), TreeStatus::Ok);
    EXPECT_EQ(tree.WriteFile(b, content), TreeStatus::TooLarge);
    EXPECT_EQ(tree.WriteFile(a, Pattern(900)), TreeStatus::Ok);  // replaces, does not add
    std::vector<std::uint8_t> back;
    // The refused write must not leave an entry behind, not even an empty one.
    EXPECT_EQ(tree.ReadFile(b, back), TreeStatus::NotFound);
}

TEST(MemoryTree, EntryLimitBoundsEmptyFilesAndDirectoriesToo) {
    // Room for three entries, which \A, \B and \D use up. They hold no bytes at all, so the
    // refusal of \C can only come from the entry limit, although it shares the status TooLarge
    // with the capacity.
    MemoryTree tree(1000, 3);
    NcPath path;
    for (const char* name : {"\\A", "\\B"}) {
        ASSERT_TRUE(ParseFilePath(name, path));
        EXPECT_EQ(tree.WriteFile(path, {}), TreeStatus::Ok);
    }
    ASSERT_TRUE(ParseSubdirPath("\\D", path));
    EXPECT_EQ(tree.CreateDir(path), TreeStatus::Ok);
    ASSERT_TRUE(ParseFilePath("\\C", path));
    EXPECT_EQ(tree.WriteFile(path, {}), TreeStatus::TooLarge);
    ASSERT_TRUE(ParseFilePath("\\A", path));
    EXPECT_EQ(tree.WriteFile(path, Pattern(5)), TreeStatus::Ok);  // replacing adds no entry
    // Deleting \A frees one entry, which is what lets \C in below.
    EXPECT_EQ(tree.DeleteFile(path), TreeStatus::Ok);
    ASSERT_TRUE(ParseFilePath("\\C", path));
    EXPECT_EQ(tree.WriteFile(path, {}), TreeStatus::Ok);
}

}  // namespace
}  // namespace ncferry::sim
