/*
 * Checks what FileService sends to an NC and what it makes of the answers, without a real link. A
 * call on the service goes through the transaction engine to the fake NC, which records the
 * request and lets the test's script answer it. A test therefore sets the script first, then
 * calls, then compares the returned code, the caller's variables and the recorded requests. The
 * record keeps growing within a test, retries included, so the tests that loop over cases clear it
 * or build a fresh fake.
 */
#include "fileservice/file_service.h"

#include <gtest/gtest.h>

#include <utility>

#include <memory>
#include <string>
#include <vector>

#include "fileservice/fake_nc.h"
#include "fileservice/result_codes.h"

namespace ncferry::fileservice {
namespace {

using testing::Body;
using testing::Bytes;
using testing::FakeNc;
using testing::HeaderBody;
using testing::Request;
using testing::ServeBlocks;

class FileServiceTest : public ::testing::Test {
  protected:
    // The engine has to be bound before the first call. With this binding a request that keeps
    // failing goes out six times, the first ask and five retries.
    void SetUp() override { nc.Bind(engine); }

    protocol::TransactionEngine engine;
    FakeNc nc;
    FileService service{engine};
};

// ---- commands ----

struct CommandCase {
    const char* name;
    std::string text;
    std::size_t bodySize;
};

class CommandBodies : public FileServiceTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandBodies, CarryBlockZeroAndTheTextOnly) {
    // Two bytes are too short to hold a block number, yet the command must succeed: the echo check
    // of the reads does not apply to commands.
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {0xDE, 0xAD}); };  // never read
    ASSERT_EQ(service.SendCommand(1, GetParam().text), 0);
    ASSERT_EQ(nc.requests.size(), 1u);
    const auto& r = nc.requests[0];
    EXPECT_EQ(r.function, protocol::kCommandFunction);
    EXPECT_EQ(r.body.size(), GetParam().bodySize);
    EXPECT_EQ(r.BlockNumber(), 0);
    EXPECT_EQ(r.Text(), GetParam().text);
}

// The longest text fills the largest body: 1020 characters and the four bytes of block number make
// 1024.
INSTANTIATE_TEST_SUITE_P(
    FileService, CommandBodies,
    ::testing::Values(CommandCase{"Empty", "", 4}, CommandCase{"SearchId", "%SearchId", 13},
                      CommandCase{"DeleteFile", "%DeleteFile%\\PRG\\DROPGLUE.CNC", 33},
                      CommandCase{"Longest", std::string(1020, 'x'), 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileServiceTest, TooLongTextsAndNamesGiveThreeAndSendNothing) {
    EXPECT_EQ(service.SendCommand(1, std::string(1021, 'x')), protocol::result::kRequestTooLong);
    // A header spends 12 bytes on block number, block count and total size, so a name of 1013
    // characters makes 1025, one byte too many.
    EXPECT_EQ(service.WriteBlock(1, std::string(1013, 'n'), 1, 0, {}),
              protocol::result::kRequestTooLong);
    // Data shares its body with the block number alone: 4 + 1021 = 1025.
    const auto big = Bytes(1021);
    EXPECT_EQ(service.WriteBlock(1, "", 0, 1, big), protocol::result::kRequestTooLong);
    // The refusal comes before the link is used: not even a first attempt reaches the NC.
    EXPECT_TRUE(nc.requests.empty());
}

TEST_F(FileServiceTest, RefusedCommandReturnsTheNcCode) {
    nc.script = [](const Request& r, FakeNc& n) { n.Exception(r, 0x04); };
    EXPECT_EQ(service.SendCommand(1, "%DeleteDir%\\A"), 0x04);
    EXPECT_EQ(nc.requests.size(), 6u);  // the engine's retries, nothing more from us
}

// ---- ReadBlocks ----

TEST_F(FileServiceTest, ReadBlocksWithNoBlocksWritesNothing) {
    nc.script = ServeBlocks({}, 0);
    // The filler 0xEE and the starting values of 99 show which outputs are touched: both counters
    // are set to 0, the destination is left alone.
    std::vector<std::uint8_t> dest(16, 0xEE);
    std::uint32_t total = 99;
    std::size_t received = 99;
    EXPECT_EQ(service.ReadBlocks(1, "%DirList%%\\", dest, total, &received), 0);
    EXPECT_EQ(nc.requests.size(), 1u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(dest, std::vector<std::uint8_t>(16, 0xEE));
}

// The two sizes are kept apart: total repeats the header's 500, while received counts the 246 +
// 246 + 10 = 502 bytes stored. The path goes out once; later requests hold a block number and
// nothing else.
TEST_F(FileServiceTest, ReadBlocksJoinsTheBlocksAndReportsTheHeadersSize) {
    const auto b1 = Bytes(246, 1), b2 = Bytes(246, 2), b3 = Bytes(10, 3);
    // The header's size is reported as it stands (the blocks' 502 bytes could differ).
    nc.script = ServeBlocks({b1, b2, b3}, 500);
    std::vector<std::uint8_t> dest(1024);
    std::uint32_t total = 0;
    std::size_t received = 0;
    ASSERT_EQ(service.ReadBlocks(1, "%DirList%%\\PRG\\", dest, total, &received), 0);
    EXPECT_EQ(nc.requests.size(), 4u);
    EXPECT_EQ(nc.requests[0].Text(), "%DirList%%\\PRG\\");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(nc.requests[n].BlockNumber(), n);
        EXPECT_EQ(nc.requests[n].body.size(), 4u);
    }
    EXPECT_EQ(total, 500u);
    ASSERT_EQ(received, 502u);
    std::vector<std::uint8_t> want = b1;
    want.insert(want.end(), b2.begin(), b2.end());
    want.insert(want.end(), b3.begin(), b3.end());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), dest.begin()));
}

// A block that fails ends the read: block 3 is not asked for and total drops from 5 to 0, but the
// bytes of block 1 stay in the destination.
TEST_F(FileServiceTest, ReadBlocksStopsAtTheFirstFailure) {
    const auto b1 = Bytes(246, 1);
    auto serve = ServeBlocks({b1, Bytes(246, 2), Bytes(10, 3)}, 502);
    nc.script = [&](const Request& r, FakeNc& n) {
        if (r.BlockNumber() != 2) serve(r, n);  // block 2 never answers
    };
    std::vector<std::uint8_t> dest(1024);
    std::uint32_t total = 5;
    EXPECT_EQ(service.ReadBlocks(1, "%DirList%%\\", dest, total), protocol::result::kNoReply);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(nc.CountOf(3), 0);
    EXPECT_TRUE(std::equal(b1.begin(), b1.end(), dest.begin()));
}

// The room is checked again for each block, not only against the header. After block 1 there are
// 300 - 246 = 54 bytes left, block 2 brings 246, and it is refused whole rather than cut to fit.
TEST_F(FileServiceTest, ReadBlocksNeverWritesPastItsDestination) {
    const auto b1 = Bytes(246, 1);
    // The header claims what fits; the blocks bring more.
    nc.script = ServeBlocks({b1, Bytes(246, 2)}, 250);
    // Exactly sized on the heap, so a write past it is caught by the address sanitizer.
    auto dest = std::make_unique<std::uint8_t[]>(300);
    std::uint32_t total = 0;
    std::size_t received = 0;
    EXPECT_EQ(service.ReadBlocks(1, "x", {dest.get(), 300}, total, &received),
              result::kDestinationFull);
    // A failed read gives no total, but received still tells how much of the buffer holds data.
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(received, 246u);
    EXPECT_TRUE(std::equal(b1.begin(), b1.end(), dest.get()));
}

// Both headers are sound in themselves: 2 blocks can hold 301 bytes, and 8730 blocks can hold up
// to 2147580. They are refused for lack of room alone, and the opening request is not repeated.
TEST_F(FileServiceTest, ReadBlocksRefusesAHeaderThatCannotFit) {
    struct {
        const char* name;
        std::uint32_t blockCount;
        std::uint32_t totalSize;
    } const cases[] = {{"more bytes than room", 2, 301}, {"far more bytes", 8730, 2147483}};
    for (const auto& c : cases) {
        nc.requests.clear();
        nc.script = [&](const Request& r, FakeNc& n) {
            n.Reply(r, r.BlockNumber() == 0 ? HeaderBody(0, c.blockCount, c.totalSize) : Body(r.BlockNumber()));
        };
        std::vector<std::uint8_t> dest(300);
        std::uint32_t total = 0;
        EXPECT_EQ(service.ReadBlocks(1, "x", dest, total), result::kDestinationFull) << c.name;
        EXPECT_EQ(nc.requests.size(), 1u) << c.name;  // no block asked for
    }
}

// Blocks may be shorter than 246 bytes (a line or a few records a block), but each brings at
// least one byte: a header whose BlockCount no TotalSize can fill would read empty block after
// empty block. A BlockCount of 0 or below reads nothing more, whatever TotalSize says.
TEST_F(FileServiceTest, HeaderIsTakenAsLongAsItsBlocksCanHoldItsSize) {
    struct {
        // The service reads this field as signed, so 0xFFFFFFFF is -1 and means no blocks.
        std::uint32_t blockCount;
        std::uint32_t totalSize;
        // With a count above 0, the size has to lie between one byte and 246 bytes a block. Three
        // blocks take 3 to 738 bytes, so 3 is accepted and 739 refused.
        bool refused;
    } const cases[] = {
        {2147483647, 10, true}, {1000000000, 10, true},   {1, 0, true},
        {1, 247, true},         {8730, 0x80000000u, true}, {3, 739, true},
        {2, 16, false},         {2, 246, false},           {3, 3, false},
        {0, 0, false},          {0, 10, false},            {0xFFFFFFFFu, 0, false},
        {0xFFFFFFFFu, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.blockCount) + " blocks for " + std::to_string(c.totalSize));
        nc.requests.clear();
        nc.script = [&](const Request& r, FakeNc& fake) {
            if (r.BlockNumber() == 0) {
                return fake.Reply(r, HeaderBody(0, c.blockCount, c.totalSize));
            }
            // Blocks as short as the header allows: the size shared out among them.
            const auto n = static_cast<std::uint32_t>(r.BlockNumber());
            // The first blocks take one byte more until the remainder is used up. This line is
            // reached only when a data block is asked for, so a count of 0 never gets here to
            // divide by zero.
            const std::uint32_t extra = n <= c.totalSize % c.blockCount ? 1 : 0;
            fake.Reply(r, Body(n, std::vector<std::uint8_t>(c.totalSize / c.blockCount + extra, 0x78)));
        };
        // A mebibyte is room enough for the accepted cases. The size 0x80000000 exceeds it too,
        // and kShortTransferHeader must still be the answer, so the header's own figures are
        // judged before the room.
        std::vector<std::uint8_t> dest(1 << 20);
        std::uint32_t total = 0;
        std::size_t received = 0;
        const ResultCode code = service.ReadBlocks(1, "x", dest, total, &received);
        if (c.refused) {
            EXPECT_EQ(code, result::kShortTransferHeader);
            BlockBuffer text{};
            BlockStep step;
            EXPECT_EQ(service.ReadBlockStep(1, "x", text, step), result::kShortTransferHeader);
            EXPECT_EQ(nc.requests.size(), 2u);  // the two first requests, no block
        } else {
            EXPECT_EQ(code, protocol::result::kOk);
            EXPECT_EQ(total, c.totalSize);
            // Back to the signed reading: -1 expects the opening request alone and no bytes,
            // though total still repeats the header's size.
            const auto blocks = static_cast<std::int32_t>(c.blockCount);
            EXPECT_EQ(received, blocks > 0 ? c.totalSize : 0u);
            EXPECT_EQ(nc.requests.size(), 1u + static_cast<std::size_t>(std::max(blocks, 0)));
        }
    }
}

// A reply of 11 bytes lacks the last of the header's 12. It counts as a failed exchange and is
// retried, while a complete header with impossible figures is refused at its first answer with the
// same code.
TEST_F(FileServiceTest, ShortTransferHeaderIsAnError) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}); };
    std::vector<std::uint8_t> dest(64);
    std::uint32_t total = 0;
    EXPECT_EQ(service.ReadBlocks(1, "x", dest, total), result::kShortTransferHeader);
    BlockBuffer block{};
    BlockStep step;
    step.blockCount = 7;
    EXPECT_EQ(service.ReadBlockStep(1, "x", block, step), result::kShortTransferHeader);
    EXPECT_EQ(step.blockCount, 7);
    EXPECT_EQ(step.blockNumber, 0);
    // Each read opened as often as the retries allow, and no block asked for.
    EXPECT_EQ(nc.requests.size(), 12u);
    EXPECT_EQ(nc.CountOf(0), 12);
}

// The opening request is checked against the block number in its reply just as data blocks are.
// The stale block 3 is dropped and the request goes out again, so block 0 is counted twice.
TEST_F(FileServiceTest, LateReplyIsNeverTakenForTheTransferHeader) {
    // The first answer to the opening request is a late reply of an earlier read's block 3.
    const auto b1 = Bytes(10, 7);
    auto serve = ServeBlocks({b1}, 10);
    bool stale = true;
    nc.script = [&](const Request& r, FakeNc& n) {
        if (std::exchange(stale, false)) return n.Reply(r, Body(3, Bytes(246, 9)));
        serve(r, n);
    };
    std::vector<std::uint8_t> dest(64);
    std::uint32_t total = 0;
    EXPECT_EQ(service.ReadBlocks(1, "x", dest, total), 0);
    EXPECT_EQ(total, 10u);
    EXPECT_EQ(nc.CountOf(0), 2);
    EXPECT_TRUE(std::equal(b1.begin(), b1.end(), dest.begin()));
}

// ---- the block number check ----

// How the NC answers the first `bad` requests for block 2 before it answers it properly.
struct EchoCase {
    const char* name;
    int bad;                              // wrong answers before the right one
    std::vector<std::uint8_t> wrongBody;  // what a wrong answer carries
    // Retries after the first ask, so at most retries + 1 requests for block 2 go out.
    std::int32_t retries;
    ResultCode expected;
    int asksForBlock2;
};

class BlockEcho : public FileServiceTest, public ::testing::WithParamInterface<EchoCase> {
  protected:
    // Replaces the fixture's binding with one that carries the case's retry count.
    void SetUp() override { nc.Bind(engine, GetParam().retries); }
};

// A wrong echo is a failed attempt and uses up a retry. If the right answer comes in time the read
// goes on; otherwise it ends with kBlockNumberMismatch and only block 1 stored.
TEST_P(BlockEcho, AReplyForAnotherBlockIsNeverTakenForTheOneAskedFor) {
    const auto& c = GetParam();
    const auto b1 = Bytes(246, 1), b2 = Bytes(246, 2), b3 = Bytes(5, 3);
    auto serve = ServeBlocks({b1, b2, b3}, 497);
    int wrong = 0;
    nc.script = [&](const Request& r, FakeNc& n) {
        if (r.BlockNumber() == 2 && wrong < c.bad) {
            ++wrong;
            n.Reply(r, c.wrongBody);
        } else {
            serve(r, n);
        }
    };
    std::vector<std::uint8_t> dest(1024);
    std::uint32_t total = 0;
    std::size_t received = 0;
    EXPECT_EQ(service.ReadBlocks(1, "x", dest, total, &received), c.expected);
    EXPECT_EQ(nc.CountOf(2), c.asksForBlock2);
    if (c.expected == 0) {
        ASSERT_EQ(received, 497u);
        // Had a repeated block 1 been accepted, its bytes would stand here in place of block 2's.
        EXPECT_TRUE(std::equal(b2.begin(), b2.end(), dest.begin() + 246));
        EXPECT_TRUE(std::equal(b3.begin(), b3.end(), dest.begin() + 492));
    } else {
        EXPECT_EQ(received, 246u);  // nothing of the stale reply went in
        EXPECT_EQ(nc.CountOf(3), 0);
    }
}

// The 100 wrong answers outlast five retries, so block 2 is asked for 6 times in vain. A body too
// short to hold a block number is treated as a wrong answer too.
INSTANTIATE_TEST_SUITE_P(
    FileService, BlockEcho,
    ::testing::Values(EchoCase{"StaleEchoThenRight", 1, Body(1, Bytes(246, 1)), 5, 0, 2},
                      EchoCase{"FutureEchoTwiceThenRight", 2, Body(3, Bytes(5, 3)), 5, 0, 3},
                      EchoCase{"NoEchoAtAll", 1, {0, 0}, 5, 0, 2},
                      EchoCase{"WrongUntilRetriesRunOut", 100, Body(1, Bytes(246, 1)), 5,
                               result::kBlockNumberMismatch, 6},
                      EchoCase{"NoRetriesNoSecondAsk", 1, Body(1, {}), 0,
                               result::kBlockNumberMismatch, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The reply to the abort block is accepted without an echo, here with no content at all, and
// leaves an empty block. For an ordinary block a wrong echo is an error, and the step still names
// the block the caller wanted.
TEST_F(FileServiceTest, StepReadChecksTheEchoButNotForTheAbortBlock) {
    nc.script = [](const Request& r, FakeNc& n) {
        if (r.BlockNumber() == kAbortBlockNumber)
            n.Reply(r, {});  // no echo at all
        else
            n.Reply(r, Body(9, {'a'}));  // always block 9
    };
    BlockBuffer block{};
    BlockStep step;
    step.blockNumber = 4;
    EXPECT_EQ(service.ReadBlockStep(1, "", block, step), result::kBlockNumberMismatch);
    EXPECT_EQ(step.blockNumber, 4);
    step.blockNumber = kAbortBlockNumber;
    EXPECT_EQ(service.ReadBlockStep(1, "", block, step), 0);
    EXPECT_EQ(block, BlockBuffer{});
    EXPECT_TRUE(service.BlockData().empty());
}

// ---- ReadBlockStep ----

TEST_F(FileServiceTest, StepReadHeaderFillsTheVariablesOnly) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, HeaderBody(0, 3, 600)); };
    BlockBuffer block;
    block.fill('z');
    BlockStep step;
    // A fresh step has block number 0, which asks for the header and sends the path. The reply's
    // 12 bytes fill the step, and the text buffer keeps its filler.
    ASSERT_EQ(service.ReadBlockStep(1, "\\PRG\\A.CNC", block, step), 0);
    EXPECT_EQ(nc.requests[0].Text(), "\\PRG\\A.CNC");
    EXPECT_EQ(step.blockCount, 3);
    EXPECT_EQ(step.totalSize, 600u);
    EXPECT_EQ(step.length, 12);
    EXPECT_EQ(block[0], 'z');
}

struct StepCase {
    const char* name;
    std::size_t dataSize;
    std::size_t inBuffer;
};

class StepBlocks : public FileServiceTest, public ::testing::WithParamInterface<StepCase> {};

// The text buffer keeps room behind its 246 bytes for a closing zero, so it can be read as a C
// string. Of 1013 bytes it takes the first 246, while BlockData gives all of them.
TEST_P(StepBlocks, BlockBufferHoldsAtMost246BytesAndAZero) {
    const auto data = Bytes(GetParam().dataSize, 0x41);
    nc.script = [&](const Request& r, FakeNc& n) { n.Reply(r, Body(5, data)); };
    BlockBuffer block;
    block.fill('z');
    BlockStep step;
    step.blockNumber = 5;
    ASSERT_EQ(service.ReadBlockStep(1, "ignored", block, step), 0);
    EXPECT_EQ(nc.requests[0].body.size(), 4u);
    EXPECT_EQ(step.blockNumber, 5);
    // The length includes the four bytes of block number, so 246 bytes of data give 250.
    EXPECT_EQ(step.length, static_cast<std::int32_t>(data.size() + 4));
    const auto n = GetParam().inBuffer;
    // A char may be signed, so it is compared as an unsigned byte; 0x80 would otherwise meet -128.
    EXPECT_TRUE(
        std::equal(data.begin(), data.begin() + static_cast<long>(n), block.begin(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    // Everything behind the data is zeroed, not just the next place; a leftover z would show here.
    for (std::size_t i = n; i < block.size(); ++i) ASSERT_EQ(block[i], '\0') << i;
    // Every byte stays available for a caller that stores the block whole.
    const auto all = service.BlockData();
    EXPECT_TRUE(std::equal(all.begin(), all.end(), data.begin(), data.end()));
}

INSTANTIATE_TEST_SUITE_P(FileService, StepBlocks,
                         ::testing::Values(StepCase{"Ten", 10, 10}, StepCase{"Empty", 0, 0},
                                           StepCase{"Full", 246, 246},
                                           StepCase{"Oversized", 1013, 246}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed step can be repeated with the same variables: count, size and block number stay, and
// the text buffer is not cleared.
TEST_F(FileServiceTest, StepReadFailureKeepsEverything) {
    nc.script = [](const Request& r, FakeNc& n) { n.Exception(r, 0x06); };
    BlockBuffer block;
    block.fill('q');
    BlockStep step{.blockCount = 3, .totalSize = 600, .blockNumber = 2, .length = 250};
    EXPECT_EQ(service.ReadBlockStep(1, "", block, step), 0x06);
    EXPECT_EQ(step.blockCount, 3);
    EXPECT_EQ(step.totalSize, 600u);
    EXPECT_EQ(step.blockNumber, 2);
    EXPECT_EQ(block[246], 'q');

    // Block number -1 asks for nothing: the call returns 0 without sending a request.
    step.blockNumber = -1;
    const auto before = nc.requests.size();
    EXPECT_EQ(service.ReadBlockStep(1, "", block, step), 0);
    EXPECT_EQ(nc.requests.size(), before);
}

// ---- WriteBlock ----

struct HeaderCase {
    std::int32_t totalSize;
    // The size divided by 246 and rounded up: 246 gives 1, 247 gives 2.
    std::uint32_t blockCount;
};

class HeaderBlocks : public FileServiceTest, public ::testing::WithParamInterface<HeaderCase> {};

// A write opens with block 0, which carries the count, the size and then the name: 12 + 17 = 29
// bytes here.
TEST_P(HeaderBlocks, AnnounceCountSizeAndName) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    ASSERT_EQ(service.WriteBlock(1, "\\PRG\\DROPGLUE.CNC", GetParam().totalSize, 0, {}), 0);
    const auto& r = nc.requests.at(0);
    EXPECT_EQ(r.function, protocol::kDataFunction);
    ASSERT_EQ(r.body.size(), 29u);
    EXPECT_EQ(r.body, [&] {
        auto b =
            HeaderBody(0, GetParam().blockCount, static_cast<std::uint32_t>(GetParam().totalSize));
        const std::string name = "\\PRG\\DROPGLUE.CNC";
        b.insert(b.end(), name.begin(), name.end());
        return b;
    }());
}

// The largest signed size needs 8729609 blocks; adding 245 to it before dividing would overflow a
// signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(FileService, HeaderBlocks,
                         ::testing::Values(HeaderCase{0, 0}, HeaderCase{1, 1}, HeaderCase{246, 1},
                                           HeaderCase{247, 2}, HeaderCase{492, 2},
                                           HeaderCase{0x7FFFFFFF, 8729609}));

// Name and size do not go out with data blocks. An empty block is still sent, as its number alone,
// and the abort block may carry data. Block -5 is skipped with a result of 0, so three calls leave
// two requests.
TEST_F(FileServiceTest, DataBlocksCarryNumberAndBytes) {
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    ASSERT_EQ(service.WriteBlock(1, "unused", 9, 3, {}), 0);
    const auto data = Bytes(246);
    ASSERT_EQ(service.WriteBlock(1, "unused", 9, kAbortBlockNumber, data), 0);
    ASSERT_EQ(service.WriteBlock(1, "unused", 9, -5, data), 0);
    ASSERT_EQ(nc.requests.size(), 2u);
    EXPECT_EQ(nc.requests[0].body, Body(3));
    EXPECT_EQ(nc.requests[1].body, Body(kAbortBlockNumber, data));
}

}  // namespace
}  // namespace ncferry::fileservice

namespace ncferry::fileservice {
namespace {

using testing::FakeNc;
using testing::Request;

// An exception reply with code 0 is a refusal: never success, never data. Before, a read
// took its own request for the reply (the echo matched, BlockCount came from the path text).
TEST(ExceptionZero, IsARefusalWhereverItComes) {
    struct Case {
        const char* name;
        std::int32_t refusedBlock;
        bool write;
    };
    const Case cases[] = {{"OpeningRequest", 0, false}, {"DataBlock", 1, false},
                          {"WriteHeader", 0, true},     {"WriteBlock", 1, true}};
    for (const Case& c : cases) {
        protocol::TransactionEngine engine;
        FakeNc nc;
        nc.Bind(engine);
        engine.SetLinkSettings(1, 0, 2);
        FileService service(engine);
        nc.script = [&](const Request& r, FakeNc& n) {
            if (r.BlockNumber() == c.refusedBlock)
                n.Exception(r, 0);
            else if (r.BlockNumber() == 0)
                n.Reply(r, testing::HeaderBody(0, 1, 100));
            else
                n.Reply(r, testing::Body(static_cast<std::uint32_t>(r.BlockNumber())));
        };
        ResultCode code = 0;
        if (c.write) {
            code = service.WriteBlock(1, "\\A.NC", 100, 0, {});
            // The data block is written only after an accepted header; otherwise this call would
            // overwrite the header's refusal in code.
            if (code == 0) code = service.WriteBlock(1, {}, 100, 1, std::vector<std::uint8_t>(100));
        } else {
            std::vector<std::uint8_t> dest(1024);
            std::uint32_t total = 0;
            code = service.ReadBlocks(1, "\\PRG\\A.NC", dest, total);
        }
        // The NC's 0 cannot be passed on as it is, because 0 means success to the caller, so a
        // separate code stands for it.
        EXPECT_EQ(code, protocol::result::kExceptionWithoutCode) << c.name;
        EXPECT_EQ(nc.CountOf(c.refusedBlock), 3) << c.name;  // refused like any failure
    }
}

}  // namespace
}  // namespace ncferry::fileservice
