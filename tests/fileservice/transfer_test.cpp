/*
 * Checks whole transfers between this computer and the fake NC: reading a remote file into a sink,
 * and writing a text or a local file. A read reports the header's figures through an event and
 * passes block after block to the sink; a write sends a header and then numbered blocks of up to
 * 246 bytes. Events let the caller watch or stop a transfer. A stop ends it with the abort block
 * and code 0, a failed exchange with its own code, and a local problem is told in localError.
 */
#include "fileservice/transfer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fileservice/fake_nc.h"
#include "support/temp_folder.h"

namespace ncferry::fileservice {
namespace {

using testing::Body;
using testing::Bytes;
using testing::FakeNc;
using testing::Request;
using testing::ServeBlocks;

class TransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nc.Bind(engine);
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "ncferry-xfer-XXXXXX").string();
        dir = testing::MakeTempFolder(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary, so it is closed and the content written out before the path is
    // returned. A second call in the same test overwrites the first file.
    std::string LocalFile(const std::vector<std::uint8_t>& content) {
        const auto p = (dir / "local.bin").string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return p;
    }

    // The data blocks the NC received, in order (header excluded).
    std::vector<Request> DataBlocks() const {
        std::vector<Request> out;
        for (const auto& r : nc.requests)
            if (r.function == protocol::kDataFunction && r.BlockNumber() != 0) out.push_back(r);
        return out;
    }

    // Stops before data block `at` (1-based); never when 0.
    TransferEvents StopBefore(int at) {
        TransferEvents e;
        // The counter belongs to the fixture and goes up before the comparison, so the first poll
        // is 1 and an at of 0 is never met. A single poll answers yes, and the transfer has to act
        // on it then.
        e.stopRequested = [this, at] { return ++polls == at; };
        e.blockDone = [this](std::int32_t) { ++done; };
        return e;
    }

    protocol::TransactionEngine engine;
    FakeNc nc;
    FileService service{engine};
    std::filesystem::path dir;
    int polls = 0;
    int done = 0;
};

// ---- reading ----

struct Received {
    std::vector<std::int32_t> numbers;
    std::vector<std::uint8_t> data;
    std::string text;  // as the window shows it: each block up to its first zero
};

// The sink keeps a reference, so the Received has to outlive the transfer. Returning true lets the
// read go on; false would end it.
BlockSink Collect(Received& into) {
    return [&into](std::int32_t n, std::span<const std::uint8_t> data, const BlockBuffer& text) {
        into.numbers.push_back(n);
        into.data.insert(into.data.end(), data.begin(), data.end());
        // Appending stops at the first zero, be it the one that closes the buffer or one that came
        // in the data.
        into.text += text.data();
        return true;
    };
}

// Data and text are delivered side by side: 246 + 246 + 3 = 495 bytes arrive in full, while the
// text loses what follows the zero at offset 100 of block 2 and at offset 1 of block 3.
TEST_F(TransferTest, ReadPassesEveryByteAndTheWindowsText) {
    std::vector<std::uint8_t> b1(246, 'a'), b2(246, 'b'), b3 = {'c', 0, 'd'};
    b2[100] = 0;  // the window's text of this block stops here; the data does not
    nc.script = ServeBlocks({b1, b2, b3}, 495);
    Received got;
    std::int32_t announcedBlocks = -1;
    std::uint32_t announcedSize = 0;
    TransferEvents events;
    events.started = [&](std::int32_t count, std::uint32_t size) {
        announcedBlocks = count;
        announcedSize = size;
    };
    const auto r = ReadRemoteFile(service, 1, "\\PRG\\A.CNC", Collect(got), events);
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(announcedBlocks, 3);
    EXPECT_EQ(announcedSize, 495u);
    EXPECT_EQ(r.bytes, 495u);
    EXPECT_EQ(got.numbers, (std::vector<std::int32_t>{1, 2, 3}));
    std::vector<std::uint8_t> all = b1;
    all.insert(all.end(), b2.begin(), b2.end());
    all.insert(all.end(), b3.begin(), b3.end());
    EXPECT_EQ(got.data, all);
    EXPECT_EQ(got.text, std::string(246, 'a') + std::string(100, 'b') + "c");
}

// Two blocks can hold up to 492 bytes, so both headers are accepted, and 256 bytes arrive without
// an error. Code 0 alone therefore does not mean a whole file; Complete has to be asked.
TEST_F(TransferTest, ReadThatBringsOtherThanTheAnnouncedBytesIsNotComplete) {
    for (const std::uint32_t announced : {300u, 400u}) {
        nc.script = ServeBlocks({Bytes(246), Bytes(10)}, announced);
        Received got;
        const auto r = ReadRemoteFile(service, 1, "\\A", Collect(got));
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.bytes, 256u);
        EXPECT_FALSE(r.Complete()) << announced;
    }
}

// An empty file is complete after one request: no block is asked for and the sink is not called.
TEST_F(TransferTest, ReadWithNoBlocksEndsAfterTheHeader) {
    nc.script = ServeBlocks({}, 0);
    Received got;
    const auto r = ReadRemoteFile(service, 1, "\\E.CNC", Collect(got));
    EXPECT_TRUE(r.Complete());
    EXPECT_EQ(nc.requests.size(), 1u);
    EXPECT_TRUE(got.numbers.empty());
}

// The stop is polled before each block, so the third poll ends the read after 2 x 246 = 492 bytes
// and the abort block takes the place of block 3. Its answer still goes to the sink and to
// blockDone, but its bytes are not counted.
TEST_F(TransferTest, StoppedReadAsksForTheAbortBlockAndEndsWithCodeZero) {
    std::vector<std::vector<std::uint8_t>> blocks(10, std::vector<std::uint8_t>(246, 'x'));
    nc.script = ServeBlocks(blocks, 2460, "STOPPED");
    Received got;
    const auto r = ReadRemoteFile(service, 1, "\\A", Collect(got), StopBefore(3));
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.bytes, 492u);
    ASSERT_EQ(nc.requests.size(), 4u);
    EXPECT_EQ(nc.requests[3].BlockNumber(), kAbortBlockNumber);
    EXPECT_EQ(got.numbers, (std::vector<std::int32_t>{1, 2, kAbortBlockNumber}));
    EXPECT_EQ(got.text, std::string(492, 'x') + "STOPPED");
    EXPECT_EQ(done, 3);
}

// A sink that returns false, here at block 2, is a local error and not a requested stop, yet the
// NC is sent the abort block just the same.
TEST_F(TransferTest, ReadWhoseSinkFailsStopsTheNcAndSaysSo) {
    std::vector<std::vector<std::uint8_t>> blocks(5, std::vector<std::uint8_t>(246, 'x'));
    nc.script = ServeBlocks(blocks, 1230, "STOPPED");
    int calls = 0;
    const auto r = ReadRemoteFile(
        service, 1, "\\A", [&](std::int32_t, std::span<const std::uint8_t>, const BlockBuffer&) {
            return ++calls < 2;
        });
    EXPECT_FALSE(r.localError.empty());
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(calls, 2);  // the abort block's reply is not stored
    EXPECT_EQ(nc.requests.back().BlockNumber(), kAbortBlockNumber);
    EXPECT_EQ(nc.requests.size(), 4u);
}

TEST_F(TransferTest, FailedReadEndsAtOnceWithTheCode) {
    auto serve = ServeBlocks({Bytes(246), Bytes(246), Bytes(1)}, 493);
    nc.script = [&](const Request& r, FakeNc& n) {
        if (r.BlockNumber() == 2)
            n.Exception(r, 0x06);
        else
            serve(r, n);
    };
    Received got;
    const auto r = ReadRemoteFile(service, 1, "\\A", Collect(got));
    EXPECT_EQ(r.code, 0x06);
    EXPECT_EQ(got.numbers, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(nc.CountOf(3), 0);
}

// ---- writing ----

struct WriteCase {
    const char* name;
    std::size_t size;
    // Expected length of each data block in order; their number is the count the header must
    // announce.
    std::vector<std::size_t> blocks;
};

class WriteSizes : public TransferTest, public ::testing::WithParamInterface<WriteCase> {
  protected:
    // Used for both sources, so a text and a file of the same content have to look alike to the
    // NC. The header is taken from the first request on record, so a test may make only one
    // transfer before calling this.
    void Check(const TransferResult& r, const std::vector<std::uint8_t>& content) {
        EXPECT_TRUE(r.Complete()) << r.localError;
        EXPECT_EQ(r.bytes, content.size());
        const auto& header = nc.requests.at(0);
        EXPECT_EQ(header.body, [&] {
            auto b = testing::HeaderBody(0, static_cast<std::uint32_t>(GetParam().blocks.size()),
                                         static_cast<std::uint32_t>(content.size()));
            const std::string name = "\\PRG\\X.CNC";
            b.insert(b.end(), name.begin(), name.end());
            return b;
        }());
        const auto blocks = DataBlocks();
        ASSERT_EQ(blocks.size(), GetParam().blocks.size());
        std::vector<std::uint8_t> joined;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            EXPECT_EQ(blocks[k].BlockNumber(), static_cast<std::int32_t>(k + 1));
            EXPECT_EQ(blocks[k].Data().size(), GetParam().blocks[k]);
            const auto d = blocks[k].Data();
            joined.insert(joined.end(), d.begin(), d.end());
        }
        EXPECT_EQ(joined, content);
    }
};

TEST_P(WriteSizes, TextGoesOutIn246ByteBlocks) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    const auto content = Bytes(GetParam().size);
    Check(WriteText(service, 1, "\\PRG\\X.CNC", content), content);
}

TEST_P(WriteSizes, LocalFileGoesOutIn246ByteBlocks) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    const auto content = Bytes(GetParam().size, 9);
    Check(WriteLocalFile(service, 1, "\\PRG\\X.CNC", LocalFile(content)), content);
}

// 246 bytes stay in one block and 247 start a second with a single byte; no empty block follows a
// full last one. Empty content is a header with count 0 and nothing else.
INSTANTIATE_TEST_SUITE_P(Transfer, WriteSizes,
                         ::testing::Values(WriteCase{"Empty", 0, {}}, WriteCase{"One", 1, {1}},
                                           WriteCase{"Exactly246", 246, {246}},
                                           WriteCase{"Just247", 247, {246, 1}},
                                           WriteCase{"Twice246", 492, {246, 246}},
                                           WriteCase{"FiveHundred", 500, {246, 246, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The piece that would have been block 2, bytes 246 to 491 of the file, goes out under the abort
// number instead. A stopped text write differs and sends zeros.
TEST_F(TransferTest, StoppedFileWriteSendsTheNextPieceAsTheAbortBlock) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    const auto content = Bytes(1000, 3);
    const auto r = WriteLocalFile(service, 1, "\\X", LocalFile(content), StopBefore(2));
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.stopped);
    const auto blocks = DataBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].BlockNumber(), kAbortBlockNumber);
    EXPECT_EQ(blocks[1].Data(),
              std::vector<std::uint8_t>(content.begin() + 246, content.begin() + 492));
}

struct TextStopCase {
    int stopBefore;
    std::size_t abortBytes;
};

class TextStops : public TransferTest, public ::testing::WithParamInterface<TextStopCase> {};

// The length follows the block before, not the one due: of 600 bytes the third block would have
// 108, but the abort block has 246 like the second. With no block before it, the abort block is
// empty.
TEST_P(TextStops, AbortBlockCarriesZerosAsLongAsTheBlockBefore) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    const std::vector<std::uint8_t> text(600, 'T');
    const auto r = WriteText(service, 1, "\\X", text, StopBefore(GetParam().stopBefore));
    EXPECT_TRUE(r.stopped);
    const auto blocks = DataBlocks();
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(GetParam().stopBefore));
    EXPECT_EQ(blocks.back().BlockNumber(), kAbortBlockNumber);
    EXPECT_EQ(blocks.back().Data(), std::vector<std::uint8_t>(GetParam().abortBytes, 0));
}

INSTANTIATE_TEST_SUITE_P(Transfer, TextStops,
                         ::testing::Values(TextStopCase{1, 0}, TextStopCase{2, 246},
                                           TextStopCase{3, 246}));

// The file has to be opened before the header goes out, or the NC would be told of a file that
// never comes. A folder is refused like a missing file.
TEST_F(TransferTest, UnusableLocalFilesAreRefusedBeforeAnythingIsSent) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    EXPECT_FALSE(WriteLocalFile(service, 1, "\\X", (dir / "missing").string()).localError.empty());
    EXPECT_FALSE(WriteLocalFile(service, 1, "\\X", dir.string()).localError.empty());
    EXPECT_TRUE(nc.requests.empty());
}

// 1000 bytes make five blocks, and the refusal of block 2 leaves the later ones unsent.
TEST_F(TransferTest, FailedWriteEndsAtOnceWithTheCode) {
    nc.script = [](const Request& r, FakeNc& n) {
        if (r.BlockNumber() == 2)
            n.Exception(r, 0xE2);
        else
            n.Reply(r, {});
    };
    const auto r = WriteText(service, 1, "\\X", std::vector<std::uint8_t>(1000, 'a'));
    EXPECT_EQ(r.code, 0xE2);
    EXPECT_EQ(DataBlocks().back().BlockNumber(), 2);

    // Without this the first write's blocks would still be on record and DataBlocks could not be
    // empty below.
    nc.requests.clear();
    nc.script = [](const Request& r, FakeNc& n) { n.Exception(r, 0x06); };
    const auto h = WriteText(service, 1, "\\X", std::vector<std::uint8_t>(1000, 'a'));
    EXPECT_EQ(h.code, 0x06);
    EXPECT_TRUE(DataBlocks().empty());  // a refused header sends no data
}

}  // namespace
}  // namespace ncferry::fileservice

namespace ncferry::fileservice {
namespace {

// A stop that cut an exchange short (the tool's Ctrl-C during a silent wait) ends the transfer
// with the abort block, not with the failure of the exchange it cut short.
TEST_F(TransferTest, ExchangeCutShortByAStopSendsTheAbortBlock) {
    struct Case {
        const char* name;
        std::int64_t failingBlock;  // the block whose exchange the stop cut short
        bool read;
    };
    const Case cases[] = {
        {"ReadHeader", 0, true}, {"ReadBlock", 2, true}, {"WriteHeader", 0, false},
        {"WriteBlock", 2, false}};
    for (const Case& c : cases) {
        nc.requests.clear();
        auto serve = ServeBlocks({Bytes(246), Bytes(246), Bytes(1)}, 493);
        nc.script = [&](const Request& r, FakeNc& n) {
            if (r.BlockNumber() == c.failingBlock)
                n.Exception(r, 0x06);
            else if (c.read)
                serve(r, n);
            else
                n.Reply(r, {});
        };
        TransferEvents events;
        // Answers yes throughout, so the failed exchange is put down to the stop: the NC's 0x06
        // gives way to code 0, and cutShort records that an exchange was broken off.
        events.interrupted = [] { return true; };
        Received got;
        const TransferResult r =
            c.read ? ReadRemoteFile(service, 1, "\\A", Collect(got), events)
                   : WriteText(service, 1, "\\X", std::vector<std::uint8_t>(1000, 'a'), events);
        EXPECT_TRUE(r.stopped) << c.name;
        EXPECT_TRUE(r.cutShort) << c.name;
        EXPECT_EQ(r.code, 0) << c.name;
        ASSERT_FALSE(nc.requests.empty());
        // This holds even when the opening request itself was the one cut short.
        EXPECT_EQ(nc.requests.back().BlockNumber(), kAbortBlockNumber) << c.name;
    }
}

}  // namespace
}  // namespace ncferry::fileservice

namespace ncferry::fileservice {
namespace {

using testing::FakeNc;
using testing::Request;

// A put's last block got no reply in time and went again; the reply to its first attempt comes
// while the next file's header waits. Write replies carry nothing the NC promises, so only the
// link can keep it apart: the next file is reported sent only if its own blocks were answered.
TEST(TransferLateReply, LateReplyToAPutsLastBlockNeverCountsForTheNextFile) {
    for (const bool silentAfterHeader : {false, true}) {
        protocol::TransactionEngine engine;
        FakeNc nc;
        nc.Bind(engine, 2);
        FileService service{engine};
        int writes = 0;
        // Kept as a copy, because the reply to this request is sent only while a later one is
        // being served.
        std::optional<Request> lastBlockFirstTry;
        nc.script = [&](const Request& r, FakeNc& n) {
            ++writes;
            if (writes == 2) {  // A's only data block, first attempt: its reply is late
                lastBlockFirstTry = r;
                return;
            }
            // Request 1 is A's header, 2 and 3 are its block, 4 is B's header. If the late reply
            // passed for the header's answer, the header's own reply would be left over and could
            // pass for the answer to B's block, and B would look sent though its block was never
            // answered.
            if (writes == 4) {  // B's header: the late reply overtakes B's own
                n.Reply(*lastBlockFirstTry, {});
            }
            if (writes >= 5 && silentAfterHeader) return;  // B's block goes into silence
            n.Reply(r, {});
        };
        const std::vector<std::uint8_t> text(100, 'a');
        ASSERT_TRUE(WriteText(service, 1, "\\A.NC", text).Complete());
        const auto b = WriteText(service, 1, "\\B.NC", text);
        // Both outcomes matter: the silent run must fail with kNoReply, and the answered run shows
        // that a late reply does not spoil a file that did arrive.
        EXPECT_EQ(b.Complete(), !silentAfterHeader) << silentAfterHeader;
        if (silentAfterHeader) {
            EXPECT_EQ(b.code, protocol::result::kNoReply);
        }
    }
}

}  // namespace
}  // namespace ncferry::fileservice
