// The other ways an NC may answer: write replies that are no echo, the DNC header's and last
// block's echo, reads cut into blocks of other sizes, a read of nothing announcing a negative
// count, exception codes of any value. Body by body through one device, then as wire bytes
// through the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sim/block_client.h"
#include "sim/exception_codes.h"
#include "sim/memory_tree.h"
#include "sim/nc_device.h"
#include "sim/simulator.h"

namespace ncferry::sim {
namespace {

using testing::BlockBody;
using testing::BlockClient;
using testing::Bytes;
using testing::CommandBody;
using testing::CountFor;
using testing::HeaderBody;
using testing::Pattern;
using testing::PutBe32;
using testing::TextBytes;

constexpr std::uint8_t kCmd = 0x24;
// Written headers and blocks travel under this function, commands and reads under the one above.
constexpr std::uint8_t kData = 0x25;

Bytes Be32(std::uint32_t value) {
    Bytes out;
    PutBe32(out, value);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One device over an in-memory tree; replies come back as the body or the exception code.
class StyledDevice {
  public:
    // The callback keeps `this`, so the object must stay where it was built and not be moved. An
    // empty state leaves the default record of DeviceSettings in place.
    explicit StyledDevice(const ReplyStyle& replies, Bytes state = {}) {
        DeviceSettings settings;
        settings.replies = replies;
        if (!state.empty()) settings.state.Assign(state);
        device_ = std::make_unique<NcDevice>(
            std::make_unique<MemoryTree>(), settings, [this](std::span<const std::uint8_t> text) {
                taken.insert(taken.end(), text.begin(), text.end());
            });
    }

    // The reply body, or the exception code alone in `code`.
    Bytes Send(std::uint8_t function, const Bytes& body, std::uint8_t* code = nullptr) {
        // Requests all carry the same instant, so no time passes for the device. reply_ is reused
        // by the next call; what Send returns is a copy and outlasts it.
        device_->Respond(function, body, TimePoint{}, reply_);
        // 0 stands for "no exception", so a refusal with code 0 looks like success here. That code
        // is tested on wire bytes, in Refusals.
        if (code != nullptr) *code = reply_.exception ? reply_.code : 0;
        if (reply_.exception) return {};
        return Bytes(reply_.Body().begin(), reply_.Body().end());
    }
    std::uint8_t Code(std::uint8_t function, const Bytes& body) {
        std::uint8_t code = 0;
        Send(function, body, &code);
        return code;
    }
    // For whole transfers, where the single replies do not matter. The client calls back into this
    // object and must not outlive it.
    BlockClient Client() {
        return BlockClient([this](std::uint8_t f, Bytes& b) {
            std::uint8_t code = 0;
            b = Send(f, b, &code);
            return code;
        });
    }

    // What the DNC streams delivered, in order of arrival. It is not cleared between streams. It
    // stands ahead of device_, whose callback writes to it, and so is destroyed after it.
    Bytes taken;

  private:
    std::unique_ptr<NcDevice> device_;
    Reply reply_;
};

// ---- Writes ----

struct WriteReplyCase {
    const char* name;
    WriteReplyKind kind;
    std::function<Bytes(std::uint32_t block)> body;
    friend void PrintTo(const WriteReplyCase& c, std::ostream* os) { *os << c.name; }
};

class WriteReplies : public ::testing::TestWithParam<WriteReplyCase> {};

// The shape of the reply must not touch the write itself, so each kind goes through a whole file,
// a repeated block, an empty file, an abort and refusals, with the files read back.
TEST_P(WriteReplies, ShapeTheBodyAndTheFileIsWrittenAsUsual) {
    const auto& c = GetParam();
    ReplyStyle style;
    style.writeReply = c.kind;
    StyledDevice nc(style);
    const Bytes content = Pattern(300);
    // Header 0 / 2 blocks / 300 bytes / name, then 246 bytes, then 54.
    EXPECT_EQ(nc.Send(kData, HeaderBody(2, 300, "\\A.CNC")), c.body(0));
    EXPECT_EQ(nc.Send(kData, BlockBody(1, {content.data(), 246})), c.body(1));
    EXPECT_EQ(nc.Send(kData, BlockBody(1, {content.data(), 246})), c.body(1));  // asked again
    EXPECT_EQ(nc.Send(kData, BlockBody(2, {content.data() + 246, 54})), c.body(2));
    Bytes back;
    ASSERT_EQ(nc.Client().Read("\\A.CNC", back), 0);
    // Equality also shows that the repeated block 1 was not stored twice; the file would then be
    // 546 bytes long instead of 300.
    EXPECT_EQ(back, content);

    // An empty file's header is its last block.
    EXPECT_EQ(nc.Send(kData, HeaderBody(0, 0, "\\E.CNC")), c.body(0));
    ASSERT_EQ(nc.Client().Read("\\E.CNC", back), 0);
    EXPECT_TRUE(back.empty());

    // The abort block is answered the same way and leaves no file; refusals stay exceptions.
    EXPECT_EQ(nc.Send(kData, HeaderBody(2, 300, "\\B.CNC")), c.body(0));
    // kAbort stands in the place of a block number, so the echoing kind must send it back as one.
    EXPECT_EQ(nc.Send(kData, BlockBody(testing::kAbort, {content.data(), 246})),
              c.body(testing::kAbort));
    EXPECT_EQ(nc.Code(kCmd, CommandBody("\\B.CNC")), exception::kCannotOpen);
    EXPECT_EQ(nc.Code(kData, HeaderBody(1, 5, "\\NODIR\\B.CNC")), exception::kCannotOpen);
    // Block 1 with 5 bytes would fit the header just refused. It is turned down because that
    // header opened no write.
    EXPECT_EQ(nc.Code(kData, BlockBody(1, Pattern(5))), exception::kInvalidData);
}

// Only Echo depends on the block number. For a header, whose number is 0, Zeros gives the same
// four bytes; blocks 1 and 2 tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    ReplyStyle, WriteReplies,
    ::testing::Values(
        WriteReplyCase{"Echo", WriteReplyKind::Echo, [](std::uint32_t b) { return Be32(b); }},
        WriteReplyCase{"Empty", WriteReplyKind::Empty, [](std::uint32_t) { return Bytes{}; }},
        WriteReplyCase{"Zeros", WriteReplyKind::Zeros, [](std::uint32_t) { return Bytes(4, 0); }},
        WriteReplyCase{"Text", WriteReplyKind::Text,
                       [](std::uint32_t) { return Bytes{'O', 'K', '\r', '\n', 0, 0}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The DNC stream ----

TEST(ReplyStyle, TheDncHeaderReplyMayOpenWithAnotherNumberAndTheStreamGoesOn) {
    for (const DncHeaderReplyKind kind : {DncHeaderReplyKind::Echo, DncHeaderReplyKind::Other}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ReplyStyle style;
        style.dncHeaderReply = kind;
        const Bytes state = Pattern(16, 5);
        StyledDevice nc(style, state);
        const Bytes program = Pattern(300, 9);
        // 0 / 2 blocks / 300 bytes / "%NetDNCRun"
        const Bytes header = nc.Send(kData, HeaderBody(2, 300, "%NetDNCRun"));
        if (kind == DncHeaderReplyKind::Echo) {
            // An echoing header reply is the bare number, without the state record that the other
            // kind and the block replies carry.
            EXPECT_EQ(header, Be32(0));
        } else {
            EXPECT_EQ(header, Concat({{0xFF, 0xFF, 0xFF, 0xFF}, state}));
        }
        const Bytes first = nc.Send(kData, BlockBody(1, {program.data(), 246}));
        ASSERT_EQ(first.size(), 4u + 16u);
        EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), Be32(1));
        // Offset 4 + 15 = 19 is the last byte of the state record that follows the block number.
        EXPECT_EQ(first[4 + 15], 1);  // taken
        nc.Send(kData, BlockBody(2, {program.data() + 246, 54}));
        EXPECT_EQ(nc.taken, program);
        // A refused header stays an exception.
        EXPECT_EQ(nc.Code(kData, HeaderBody(5, 300, "%NetDNCRun")), exception::kInvalidData);
    }
}

TEST(ReplyStyle, TheLastDncBlockMayEchoAnotherNumber) {
    ReplyStyle style;
    style.dncLastEcho = 7;
    StyledDevice nc(style);
    const Bytes program = Pattern(600, 3);
    ASSERT_EQ(nc.Send(kData, HeaderBody(3, 600, "%NetDNCRun")), Be32(0));
    // Sends block k, the n bytes at offset `from`, and returns the number that opens the reply.
    // ASSERT cannot be used in a lambda that returns a value, so a short reply yields 0xFFFFFFFF,
    // which matches no number expected below. Both returns need the same type for it to be
    // deduced.
    const auto echo = [&](std::uint32_t k, std::size_t from, std::size_t n) {
        const Bytes r = nc.Send(kData, BlockBody(k, {program.data() + from, n}));
        EXPECT_EQ(r.size(), 4u + 16u);
        if (r.size() < 4 + 16) return 0xFFFFFFFFu;
        EXPECT_EQ(r[4 + 15], 1) << "block " << k << " not taken";
        return testing::GetBe32(r, 0);
    };
    EXPECT_EQ(echo(1, 0, 246), 1u);
    EXPECT_EQ(echo(2, 246, 246), 2u);
    // 600 bytes are 246 + 246 + 108, so block 3 ends the stream and is the one to carry the 7.
    EXPECT_EQ(echo(3, 492, 108), 7u);
    EXPECT_EQ(echo(3, 492, 108), 7u);  // offered again: the same reply, taken once
    // This has to come before the next stream, which may add its own bytes to `taken`.
    EXPECT_EQ(nc.taken, program);

    // A stream of one block: that block is the last.
    ASSERT_EQ(nc.Send(kData, HeaderBody(1, 10, "%NetDNCRun")), Be32(0));
    EXPECT_EQ(echo(1, 0, 10), 7u);
}

// ---- Reads ----

enum class ReadOf { File, Listing, State };

// One read and how it must be cut. `count` stands apart from the number of blocks because a read
// of nothing may announce a negative count while no block follows.
struct CutCase {
    const char* name;
    ReplyStyle style;
    ReadOf what;
    Bytes content;  // the file's bytes; for a listing, one byte per entry; the state record
    std::vector<std::size_t> blocks;  // the data sizes of the blocks, in order
    std::int32_t count;               // the header's BlockCount
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class ReadCuts : public ::testing::TestWithParam<CutCase> {};

// Fills the device, asks for the header and fetches the blocks in order. Their sizes must be those
// of the case, and their data, joined, must equal the uncut content whose size the header
// announced.
TEST_P(ReadCuts, AnnounceTheRealCountAndSizeAndSendThoseBlocks) {
    const auto& c = GetParam();
    StyledDevice nc(c.style, c.what == ReadOf::State ? c.content : Bytes{});
    std::string command;
    Bytes expected = c.content;
    switch (c.what) {
        case ReadOf::File:
            ASSERT_EQ(nc.Client().Write("\\F.NC", c.content), 0);
            command = "\\F.NC";
            break;
        case ReadOf::Listing: {
            ASSERT_EQ(nc.Code(kCmd, CommandBody("%CreateDir%\\D")), 0);
            for (std::size_t i = 0; i < c.content.size(); ++i) {
                // Counting from 1000 keeps the names equally long and in the same order as text
                // and as numbers. The files are empty; their listing entries take 20 bytes each,
                // so 13 files list as 260.
                ASSERT_EQ(nc.Client().Write("\\D\\F" + std::to_string(1000 + i) + ".NC", {}), 0);
            }
            // What the friendliest NC lists, joined.
            StyledDevice plain{ReplyStyle{}};
            command = "%DirList%%\\D\\";
            expected.clear();
            for (std::size_t i = 0; i < c.content.size(); ++i) {
                ASSERT_EQ(plain.Client().Write("\\F" + std::to_string(1000 + i) + ".NC", {}), 0);
            }
            ASSERT_EQ(plain.Client().Read("%DirList%%\\", expected), 0);
            break;
        }
        case ReadOf::State:
            command = "%SystemInfoState";
            break;
    }
    // 0 / BlockCount / TotalSize
    EXPECT_EQ(nc.Send(kCmd, CommandBody(command)),
              Concat({Be32(0), Be32(static_cast<std::uint32_t>(c.count)),
                      Be32(static_cast<std::uint32_t>(expected.size()))}));
    Bytes joined;
    std::vector<std::size_t> sizes;
    // Runs over the expected blocks, not the announced count, which may be -1 or INT32_MIN.
    for (std::uint32_t n = 1; n <= c.blocks.size(); ++n) {
        const Bytes r = nc.Send(kCmd, BlockBody(n));
        ASSERT_GE(r.size(), 4u) << "block " << n;
        EXPECT_EQ(testing::GetBe32(r, 0), n);
        sizes.push_back(r.size() - 4);
        joined.insert(joined.end(), r.begin() + 4, r.end());
    }
    EXPECT_EQ(sizes, c.blocks);
    EXPECT_EQ(joined, expected);
    // One past the last block is refused. For an empty read that is block 1, whatever count the
    // header announced.
    const auto past = static_cast<std::uint32_t>(c.blocks.size() + 1);
    EXPECT_EQ(nc.Code(kCmd, BlockBody(past)), exception::kInvalidData);
}

Bytes Text(std::string_view text) {
    return TextBytes(text);
}

// A line longer than a block, a blank line, a CR LF line and a last line without LF.
Bytes Lines() {
    return Concat({Bytes(300, 'X'), Text("\nG1 Y2\r\n\nM30")});
}

// Sets one cut and leaves the other two at their defaults, as do the two functions below.
// LinesLeaveListingsWhole relies on it: its 260 bytes of listing still come as 246 and 14.
ReplyStyle Files(BlockCut cut) {
    ReplyStyle style;
    style.fileCut = std::move(cut);
    return style;
}
ReplyStyle Listings(BlockCut cut) {
    ReplyStyle style;
    style.listingCut = std::move(cut);
    return style;
}
ReplyStyle States(BlockCut cut) {
    ReplyStyle style;
    style.stateCut = std::move(cut);
    return style;
}
ReplyStyle EmptyCount(std::int32_t count) {
    ReplyStyle style;
    style.emptyCount = count;
    return style;
}
// Size 10 cuts 25 bytes into 10, 10 and 5. For listings, 240 holds twelve whole entries, while the
// default of 246 splits the thirteenth.
BlockCut Fixed(std::uint32_t size) {
    return BlockCut::Fixed(size);
}
BlockCut ByLines() {
    return {BlockCut::Kind::Lines, kBlockDataSize, {}};
}
BlockCut Sizes(std::vector<std::uint32_t> sizes) {
    return {BlockCut::Kind::Sizes, kBlockDataSize, std::move(sizes)};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ReplyStyle, ReadCuts,
    ::testing::Values(
        CutCase{"DefaultFile", {}, ReadOf::File, Pattern(500), {246, 246, 8}, 3},
        CutCase{"FileOf10ByteBlocks", Files(Fixed(10)), ReadOf::File, Pattern(25), {10, 10, 5}, 3},
        CutCase{"FileOf1ByteBlocks", Files(Fixed(1)), ReadOf::File, Pattern(3), {1, 1, 1}, 3},
        CutCase{"FileByLines", Files(ByLines()), ReadOf::File, Lines(), {246, 55, 7, 1, 3}, 5},
        CutCase{"FileByLinesEndingInLf", Files(ByLines()), ReadOf::File, Text("%\nO1\n"), {2, 3}, 2},
        CutCase{"ListingOf100ByteBlocks", Listings(Fixed(100)), ReadOf::Listing, Bytes(12),
                {100, 100, 40}, 3},
        CutCase{"ListingOf12RecordsABlock", Listings(Fixed(240)), ReadOf::Listing, Bytes(25),
                {240, 240, 20}, 3},
        CutCase{"LinesLeaveListingsWhole", Files(ByLines()), ReadOf::Listing, Bytes(13), {246, 14}, 2},
        CutCase{"StateIn10And6", States(Sizes({10, 6})), ReadOf::State, Pattern(16), {10, 6}, 2},
        CutCase{"StateOf5ByteBlocks", States(Fixed(5)), ReadOf::State, Pattern(16), {5, 5, 5, 1}, 4},
        CutCase{"EmptyFile", {}, ReadOf::File, {}, {}, 0},
        CutCase{"EmptyFileAnnouncesMinus1", EmptyCount(-1), ReadOf::File, {}, {}, -1},
        CutCase{"EmptyListingAnnouncesMinus1", EmptyCount(-1), ReadOf::Listing, {}, {}, -1},
        CutCase{"EmptyFileAnnouncesTheLeastCount", EmptyCount(INT32_MIN), ReadOf::File, {}, {},
                INT32_MIN},
        CutCase{"ANonEmptyReadKeepsItsRealCount", EmptyCount(-1), ReadOf::File, Pattern(1), {1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A cut whose blocks differ in size is found again block by block, in any order, as a
// workstation that lost replies asks.
TEST(ReplyStyle, UnevenBlocksMayBeAskedForInAnyOrder) {
    std::mt19937 random(7);
    Bytes file;
    std::vector<Bytes> lines;
    for (int i = 0; i < 300; ++i) {
        // 0 to 399 letters before the LF, so both blank lines and lines that need two blocks can
        // occur. The letter changes from line to line, so a neighbour of the same length is not
        // mistaken for the right one.
        Bytes line(random() % 400, static_cast<std::uint8_t>('A' + i % 26));
        line.push_back('\n');
        file.insert(file.end(), line.begin(), line.end());
        // The reference cut: through the LF, a line longer than 246 bytes in pieces.
        for (std::size_t at = 0; at < line.size(); at += 246) {
            // A line of 301 bytes yields pieces of 246 and 55; one of 246 bytes, LF included,
            // stays whole. The device must cut at the same places.
            lines.emplace_back(line.begin() + static_cast<long>(at),
                               line.begin() + static_cast<long>(std::min(at + 246, line.size())));
        }
    }
    std::vector<std::uint32_t> sizes;
    // Draws blocks of 1 to 3 bytes until the record's 1020 are used up. min trims the last one so
    // that the sum is exact; a list that misses the record's length is refused.
    for (std::uint32_t left = 1020; left > 0;) {
        const std::uint32_t size = std::min<std::uint32_t>(left, 1 + random() % 3);
        sizes.push_back(size);
        left -= size;
    }
    const Bytes state = Pattern(1020, 4);

    ReplyStyle style;
    style.fileCut = ByLines();
    style.stateCut = Sizes(sizes);
    StyledDevice nc(style, state);
    ASSERT_EQ(nc.Client().Write("\\L.NC", file), 0);

    // Compares the announced number of blocks, then fetches them in shuffled order. Block n is
    // found at index n - 1, since 0 is the header. A failed ASSERT leaves this lambda but not the
    // test, so the state record is still checked after a failure in the file.
    const auto check = [&](const std::string& command, const std::vector<Bytes>& blocks) {
        const Bytes header = nc.Send(kCmd, CommandBody(command));
        ASSERT_EQ(testing::GetBe32(header, 4), blocks.size());
        std::vector<std::uint32_t> order(blocks.size());
        std::iota(order.begin(), order.end(), 1u);
        order.insert(order.end(), order.begin(), order.end());
        std::shuffle(order.begin(), order.end(), random);
        for (const std::uint32_t n : order) {
            const Bytes r = nc.Send(kCmd, BlockBody(n));
            ASSERT_EQ(Bytes(r.begin() + 4, r.end()), blocks[n - 1]) << command << " block " << n;
        }
    };
    check("\\L.NC", lines);
    std::vector<Bytes> pieces;
    std::size_t at = 0;
    for (const std::uint32_t s : sizes) {
        pieces.emplace_back(state.begin() + static_cast<long>(at),
                            state.begin() + static_cast<long>(at + s));
        at += s;
    }
    check("%SystemInfoState", pieces);
}

// ---- Through the simulator: wire bytes, exception codes, the trace ----

Bytes Datagram(std::uint8_t fn, const Bytes& body) {
    // The sixth byte counts what follows it: id, function, two length bytes and the body, hence 4
    // + size. The byte before it is fixed at 0, so a body may have at most 251 bytes.
    Bytes d{0,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(4 + body.size()),
            1,
            fn,
            static_cast<std::uint8_t>(body.size() >> 8),
            static_cast<std::uint8_t>(body.size())};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

Bytes SerialFrame(std::uint8_t fn, const Bytes& body) {
    // BuildFrame writes through data(), so the string first gets the full capacity of a request;
    // the length returned then cuts off the unused rest.
    std::string f(protocol::kRequestFrameCapacity, '\0');
    f.resize(protocol::BuildFrame(f.data(), 1, fn, body.data(),
                                  static_cast<std::uint16_t>(body.size())));
    return Bytes(f.begin(), f.end());
}

std::string Wire(const WireReply& w) {
    return std::string(w.View().begin(), w.View().end());
}

Bytes WireBytes(const WireReply& w) {
    return Bytes(w.View().begin(), w.View().end());
}

TEST(ReplyStyle, WireBytesOfAWriteReplyOfItsOwnAndOfANegativeEmptyCount) {
    NcSettings settings;
    settings.replies.writeReply = WriteReplyKind::Text;
    settings.replies.emptyCount = -1;
    std::vector<std::string> trace;
    Simulator sim(settings, {}, [&](std::string_view line) { trace.emplace_back(line); });
    // Header of an empty file \E: 0 / 0 / 0 / "\E".
    const Bytes header{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\\', 'E'};
    EXPECT_EQ(WireBytes(sim.Handle(LinkKind::Udp, Datagram(kData, header), {})),
              (Bytes{0, 0, 0, 0, 0, 10, 1, 0x25, 0, 6, 'O', 'K', '\r', '\n', 0, 0}));
    // The same body as hex digits. The last pair brings the sum of the bytes to 0 modulo 256: 01 +
    // 25 + 00 + 06 + 4F + 4B + 0D + 0A is DD, and DD + 23 is 100 in hex.
    EXPECT_EQ(Wire(sim.Handle(LinkKind::Serial, SerialFrame(kData, header), {})),
              ":012500064F4B0D0A000023\r\n");
    // Reading it back: 0 / FFFFFFFF / 0.
    EXPECT_EQ(Wire(sim.Handle(LinkKind::Serial, SerialFrame(kCmd, CommandBody("\\E")), {})),
              ":0124000C00000000FFFFFFFF00000000D3\r\n");
    EXPECT_EQ(trace,
              (std::vector<std::string>{"udp id=1 fn=0x25 block=0 reply=ok faults=- text=\\E",
                                        "serial id=1 fn=0x25 block=0 reply=ok faults=- text=\\E",
                                        "serial id=1 fn=0x24 block=0 reply=ok faults=- text=\\E"}));
}

// The serial frame is written out with its checksum, while the test builds the UDP reply and the
// trace line from `code`. For code 06, 01 + A4 + 06 is AB, and 55 brings that to 100 in hex.
struct RefusalCase {
    const char* name;
    std::vector<FaultRule> faults;
    std::uint8_t code;
    std::string serial;  // the exception frame on the serial line
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, CarryTheirCodeDoNothingAndAreTraced) {
    const auto& c = GetParam();
    // A new simulator for each link makes the request number 1 on both, so rules tied to request 1
    // apply each time.
    for (const LinkKind link : {LinkKind::Udp, LinkKind::Serial}) {
        NcSettings settings;
        settings.faults = c.faults;
        std::vector<std::string> trace;
        Simulator sim(settings, {}, [&](std::string_view line) { trace.emplace_back(line); });
        const Bytes create = CommandBody("%CreateDir%\\D1");
        const WireReply& w = sim.Handle(
            link, link == LinkKind::Udp ? Datagram(kCmd, create) : SerialFrame(kCmd, create), {});
        if (link == LinkKind::Udp) {
            // An exception carries no body length. The 3 counts the id, the function with its top
            // bit set, 24 becoming A4, and the code.
            EXPECT_EQ(WireBytes(w), (Bytes{0, 0, 0, 0, 0, 3, 1, 0xA4, c.code}));
        } else {
            EXPECT_EQ(Wire(w), c.serial);
        }
        NcPath d1;
        ASSERT_TRUE(ParseDirPath("\\D1", d1));
        std::vector<DirEntry> entries;
        // Looks into the tree directly to see that the refused command created nothing. Asking by
        // another request would meet the fault again where its probability is 1.0.
        EXPECT_EQ(sim.Device(1)->Tree().List(d1, entries), TreeStatus::NotFound);
        static constexpr char kHex[] = "0123456789ABCDEF";
        const std::string expected = std::string(link == LinkKind::Udp ? "udp" : "serial") +
                                     " id=1 fn=0x24 block=0 reply=exception:0x" +
                                     kHex[c.code >> 4] + kHex[c.code & 0xF] +
                                     " faults=exception text=%CreateDir%\\D1";
        EXPECT_EQ(trace, std::vector<std::string>{expected});
    }
}

// The 0 is the probability: this rule goes by request number alone. Rules with request 0 and
// probability 1.0 go by chance instead, and one that leaves out the code gets 06, as Busy shows.
FaultRule Refuse(std::uint8_t code, std::uint64_t at) {
    return {FaultKind::Exception, at, 0, code};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ReplyStyle, Refusals,
    ::testing::Values(
        RefusalCase{"Busy", {{FaultKind::Exception, 1, 0}}, 0x06, ":01A40655\r\n"},
        RefusalCase{"C3", {Refuse(0xC3, 1)}, 0xC3, ":01A4C398\r\n"},
        RefusalCase{"Zero", {Refuse(0x00, 1)}, 0x00, ":01A4005B\r\n"},
        RefusalCase{"FF", {Refuse(0xFF, 1)}, 0xFF, ":01A4FF5C\r\n"},
        RefusalCase{"ByProbability", {{FaultKind::Exception, 0, 1.0, 0xA5}}, 0xA5, ":01A4A5B6\r\n"},
        // A refusal of this very request wins over one by probability, listed first or not;
        // of two for the same request, the first listed.
        RefusalCase{"ByRequestWins", {{FaultKind::Exception, 0, 1.0, 0x06}, Refuse(0xE0, 1)}, 0xE0,
                    ":01A4E07B\r\n"},
        RefusalCase{"FirstForTheRequestWins", {Refuse(0x10, 1), {FaultKind::Exception, 1, 0, 0x06}},
                    0x10, ":01A4104B\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ReplyStyle, RepliesOutsideTheContractFailAtStart) {
    // Each function spoils default settings in one respect, so the throw can be laid to it. Blocks
    // must have 1 to 246 bytes, and the count for an empty read must not be positive.
    const std::vector<std::function<void(NcSettings&)>> bad{
        [](NcSettings& s) { s.replies.fileCut = BlockCut::Fixed(0); },
        [](NcSettings& s) { s.replies.listingCut = BlockCut::Fixed(247); },
        [](NcSettings& s) {
            s.replies.stateCut = {BlockCut::Kind::Sizes, 246, {10, 5}};
        },
        [](NcSettings& s) {
            // The sum is right here, 10 + 0 + 6 = 16, so the empty block alone is the reason to
            // refuse.
            s.replies.stateCut = {BlockCut::Kind::Sizes, 246, {10, 0, 6}};
        },
        [](NcSettings& s) {
            s.state = Bytes(20, 0);
            // 10 + 6 fits the default record but not this one of 20 bytes: the sum is held against
            // the record in use.
            s.replies.stateCut = {BlockCut::Kind::Sizes, 246, {10, 6}};
        },
        [](NcSettings& s) { s.replies.emptyCount = 1; },
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        NcSettings settings;
        bad[i](settings);
        EXPECT_THROW(Simulator{settings}, std::runtime_error) << "case " << i;
    }
    NcSettings good;
    good.state = Bytes(20, 0);
    // The same 20-byte record with sizes that do add up, 10 + 6 + 4, is accepted.
    good.replies.stateCut = {BlockCut::Kind::Sizes, 246, {10, 6, 4}};
    EXPECT_NO_THROW(Simulator{good});
}

}  // namespace
}  // namespace ncferry::sim
