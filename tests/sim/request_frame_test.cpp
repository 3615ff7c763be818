/*
 * Checks how simulator requests are read from raw input, in two stages. A line assembler takes a
 * serial stream byte by byte and hands out whole lines, and the parsers turn one such line, or one
 * datagram, into a request with a status, id, function and body. Valid input comes largely from
 * the protocol's own frame builder, while damaged input is written out by hand. The two stages are
 * tested apart: no test here passes an assembled line on to a parser.
 */
#include "sim/request_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/line_assembler.h"

namespace ncferry::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The string starts at full capacity because BuildFrame writes straight into it; the length it
// returns then cuts off the unused zeros.
std::string Frame(std::uint8_t id, std::uint8_t fn, const Bytes& body) {
    std::string out(protocol::kRequestFrameCapacity, '\0');
    out.resize(protocol::BuildFrame(out.data(), id, fn, body.data(),
                                    static_cast<std::uint16_t>(body.size())));
    return out;
}

struct SerialCase {
    const char* name;
    std::string line;
    ParseStatus status;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }
};

class SerialRequests : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialRequests, ParseOrAreIgnored) {
    Request request;
    ParseSerialRequest(AsBytes(GetParam().line), request);
    EXPECT_EQ(request.status, GetParam().status);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The LRC is the two's complement of the byte sum. WorkedExample sums to 01 + 24 + 00 + 04 = 29
// hex, so its LRC is 100 - 29 = D7; EmptyBody sums to 25, giving DB. LengthDisagrees sums to 2A,
// giving D6, so the checksum passes and the status must come from the length field.
INSTANTIATE_TEST_SUITE_P(
    RequestFrame, SerialRequests,
    ::testing::Values(SerialCase{"WorkedExample", ":0124000400000000D7\r\n", ParseStatus::Ok},
                      SerialCase{"LowerCase", Lower(Frame(0xAB, 0x24, {0xDE, 0xAD, 0xBE, 0xEF})),
                                 ParseStatus::Ok},
                      SerialCase{"EmptyBody", ":01240000DB\r\n", ParseStatus::Ok},
                      SerialCase{"BadLrc", ":0124000400000000D8\r\n", ParseStatus::Unreadable},
                      SerialCase{"NoCr", ":0124000400000000D7\n", ParseStatus::Unreadable},
                      SerialCase{"OddDigits", ":0124000400000000D7F\r\n", ParseStatus::Unreadable},
                      SerialCase{"NotHex", ":012400040000000GD7\r\n", ParseStatus::Unreadable},
                      SerialCase{"TooShort", ":0124DB\r\n", ParseStatus::Unreadable},
                      SerialCase{"NoColon", "0124000400000000D7\r\n", ParseStatus::Unreadable},
                      // Length field 5 with 4 body bytes, LRC correct for what is there.
                      SerialCase{"LengthDisagrees", ":0124000500000000D6\r\n",
                                 ParseStatus::LengthMismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestFrame, SerialRequestCarriesIdFunctionAndBody) {
    Request request;
    const Bytes body{0, 0, 0, 0, '%', 'S'};
    ParseSerialRequest(AsBytes(Frame(7, 0x25, body)), request);
    ASSERT_EQ(request.status, ParseStatus::Ok);
    EXPECT_EQ(request.id, 7);
    EXPECT_EQ(request.function, 0x25);
    EXPECT_EQ(Bytes(request.Body().begin(), request.Body().end()), body);
}

TEST(RequestFrame, LargestBodyParses) {
    Request request;
    const Bytes body(protocol::kMaxBodyLength, 0x5A);
    ParseSerialRequest(AsBytes(Frame(1, 0x25, body)), request);
    ASSERT_EQ(request.status, ParseStatus::Ok);
    EXPECT_EQ(request.length, protocol::kMaxBodyLength);
}

TEST(RequestFrame, DatagramsParseWhateverTheirHeaderSays) {
    Request request;
    ParseDatagramRequest(Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 1, 0x24, 0, 2, 9, 8}, request);
    ASSERT_EQ(request.status, ParseStatus::Ok);
    EXPECT_EQ(request.id, 1);
    EXPECT_EQ(request.function, 0x24);
    EXPECT_EQ(Bytes(request.Body().begin(), request.Body().end()), (Bytes{9, 8}));

    // The length field promises 3 bytes but only 2 follow. The same request object is reused
    // throughout, so each parse must overwrite the status left by the one before.
    ParseDatagramRequest(Bytes{0, 0, 0, 0, 0, 5, 1, 0x24, 0, 3, 9, 8}, request);
    EXPECT_EQ(request.status, ParseStatus::LengthMismatch);
    // Nine bytes end in the middle of the two-byte length field, so there is no length to compare
    // and the result is Unreadable, not LengthMismatch.
    ParseDatagramRequest(Bytes{0, 0, 0, 0, 0, 3, 1, 0x24, 0}, request);
    EXPECT_EQ(request.status, ParseStatus::Unreadable);
    Bytes huge(kMaxRequestDatagram + 1, 0);
    ParseDatagramRequest(huge, request);
    EXPECT_EQ(request.status, ParseStatus::Unreadable);
}

// Feeds a stream and collects the lines it yields.
std::vector<std::string> Lines(LineAssembler& lines, const std::string& stream) {
    // The assembler belongs to the caller, so a half-read line carries over from one call to the
    // next.
    std::vector<std::string> out;
    for (const char c : stream) {
        if (lines.Push(static_cast<std::uint8_t>(c))) {
            out.emplace_back(lines.Line().begin(), lines.Line().end());
        }
    }
    return out;
}

TEST(LineAssembler, DropsNoiseAndRestartsAtEveryColon) {
    LineAssembler lines;
    // The explicit length 10 keeps the leading NUL, which would otherwise end the literal at once.
    // The unfinished :0102 is dropped when the next colon arrives.
    const auto got = Lines(lines, std::string("\x00\xFF#garbage", 10) + ":0102:01240000DB\r\n" +
                                      "noise\n" + ":01240000DB\r\n");
    EXPECT_EQ(got, (std::vector<std::string>{":01240000DB\r\n", ":01240000DB\r\n"}));
}

TEST(LineAssembler, ThrowsAwayALineLongerThanTheLongestRequest) {
    LineAssembler lines;
    const std::string longest = Frame(1, 0x25, Bytes(1024, 0x11));
    ASSERT_EQ(longest.size(), protocol::kRequestFrameCapacity);
    EXPECT_EQ(Lines(lines, longest), std::vector<std::string>{longest});

    // One character more, then a megabyte without an end: nothing comes out, and the next
    // frame is taken as usual.
    const std::string tooLong = ":0" + longest.substr(1);
    EXPECT_TRUE(Lines(lines, tooLong).empty());
    EXPECT_TRUE(Lines(lines, ":" + std::string(1 << 20, 'A') + "\r\n").empty());
    EXPECT_EQ(Lines(lines, ":01240000DB\r\n"), std::vector<std::string>{":01240000DB\r\n"});
}

}  // namespace
}  // namespace ncferry::sim
