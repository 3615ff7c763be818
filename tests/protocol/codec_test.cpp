/*
 * Checks the wire coding of frames from the whole down to its parts: built requests and exception
 * replies, hex pairs, checksums and big-endian fields. Most expectations are literal values, so an
 * encoder and decoder that share a mistake cannot hide it from each other. The bulk hex routines
 * are instead compared with the single-byte ones, which have literal cases of their own. The
 * cursor arguments carry the position from one call to the next, so tests reset them before
 * reading from the start.
 */
#include "protocol/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ncferry::protocol {
namespace {

std::string Frame(std::uint8_t id, std::uint8_t fn, std::vector<std::uint8_t> body) {
    // BuildFrame writes into a caller's buffer and returns the length used, so the string starts
    // at full capacity and is trimmed afterwards.
    std::string out(kRequestFrameCapacity, '\0');
    const auto n = BuildFrame(out.data(), id, fn, body.data(), static_cast<std::uint16_t>(body.size()));
    out.resize(n);
    return out;
}

struct FrameCase {
    const char* name;
    std::uint8_t id;
    std::uint8_t fn;
    std::vector<std::uint8_t> body;
    std::string expected;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class FrameExamples : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameExamples, BuildsTheWorkedFrame) {
    const auto& c = GetParam();
    EXPECT_EQ(Frame(c.id, c.fn, c.body), c.expected);
}

// The two digits before CR LF are the two's complement of the byte sum. For FourZeroBytes, 01 + 24
// + 00 + 04 = 29 hex, and 100 - 29 = D7.
INSTANTIATE_TEST_SUITE_P(
    Codec, FrameExamples,
    ::testing::Values(
        FrameCase{"FourZeroBytes", 1, 0x24, {0, 0, 0, 0}, ":01240004" "00000000" "D7\r\n"},
        FrameCase{"EmptyBody", 1, 0x24, {}, ":01240000DB\r\n"},
        FrameCase{"DataFunction", 2, 0x25, {0xAB}, ":02250001AB2D\r\n"},
        FrameCase{"LrcZero", 0, 0, {0, 0}, ":000000020000FE\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, LargestBodyGivesLongestFrame) {
    // 1 start sign, 2 id, 2 function and 4 length characters, 2 * 1024 for the body, 2 for the LRC
    // and 2 for CR LF make 2061.
    EXPECT_EQ(Frame(1, 0x24, std::vector<std::uint8_t>(1024, 0x5A)).size(), 2061u);
}

TEST(Codec, ExceptionReplyOfCodeSix) {
    char f[16] = {};
    // The function comes back with its top bit set, 24 becoming A4, and no length field follows.
    // The LRC covers 01 + A4 + 06 = AB, giving 55.
    ASSERT_EQ(BuildExceptionFrame(f, 1, 0x24, 6), 11);
    EXPECT_EQ(std::string(f, 11), ":01A40655\r\n");
}

TEST(Codec, HexBytes) {
    struct {
        std::uint8_t value;
        const char* text;
    } const cases[] = {{0x0A, "0A"}, {0xA0, "A0"}, {0xFF, "FF"}, {0x00, "00"}, {0x39, "39"}};
    for (const auto& c : cases) {
        char t[2];
        std::uint16_t cursor = 0;
        EncodeHexByte(c.value, t, cursor);
        EXPECT_EQ(std::string(t, 2), c.text);
        EXPECT_EQ(cursor, 2);
    }
    struct {
        const char* text;
        std::uint8_t value;
    } const decodes[] = {{"ff", 0xFF}, {"Ff", 0xFF}, {"FF", 0xFF}, {"G0", 0x00}, {"a5", 0xA5}, {"7e", 0x7E}};
    for (const auto& d : decodes) {
        // Starts nonzero so that the 0x00 expected for "G0" proves a write: a non-hex character
        // reports no error, and the cursor still moves on by two.
        std::uint8_t v = 1;
        std::uint16_t cursor = 0;
        DecodeHexByte(v, d.text, cursor);
        EXPECT_EQ(v, d.value) << d.text;
        EXPECT_EQ(cursor, 2);
    }
}

// Runs of pairs decode as each pair alone does, for any two characters, and every byte value
// encodes as EncodeHexByte writes it.
TEST(Codec, RunsOfPairsAsSinglePairs) {
    // Holds all 65536 character pairs in order, so pair number 256 * a + b starts at twice that
    // index.
    std::string text;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            text += static_cast<char>(a);
            text += static_cast<char>(b);
        }
    }
    // Every start and length near the word size, and the whole run.
    for (const std::size_t from : {0u, 1u, 2u, 3u, 5u, 777u}) {
        // The longest count ends exactly at the last pair when the start is 777.
        for (const std::size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 65536u - 777u}) {
            std::vector<std::uint8_t> run(count);
            // The bulk decoder also returns the sum of the decoded bytes modulo 256, which must be
            // 0 for an empty run.
            const std::uint8_t sum = DecodeHexBytes(text.data() + 2 * from, count, run.data());
            std::uint8_t expectedSum = 0;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t one = 0;
                std::uint16_t cursor = 0;
                DecodeHexByte(one, text.data() + 2 * (from + i), cursor);
                ASSERT_EQ(run[i], one) << "pair " << from + i;
                expectedSum = static_cast<std::uint8_t>(expectedSum + one);
            }
            EXPECT_EQ(sum, expectedSum) << from << " " << count;
        }
    }
    std::vector<std::uint8_t> bytes(256);
    for (int v = 0; v < 256; ++v) bytes[v] = static_cast<std::uint8_t>(v);
    std::string encoded(512, '\0');
    EncodeHexBytes(bytes.data(), bytes.size(), encoded.data());
    for (int v = 0; v < 256; ++v) {
        char one[2];
        std::uint16_t cursor = 0;
        EncodeHexByte(static_cast<std::uint8_t>(v), one, cursor);
        EXPECT_EQ(encoded.substr(2 * v, 2), std::string(one, 2)) << v;
    }
}

TEST(Codec, Lrc) {
    EXPECT_EQ(FrameLrc("", 0), 0);
    // FrameLrc counts hex characters, here 16 for 8 bytes, while BinaryLrc below counts raw bytes.
    EXPECT_EQ(FrameLrc("0124000400000000", 16), 0xD7);
    EXPECT_EQ(FrameLrc("01FF", 4), 0);  // sums to 0 mod 256
    const std::uint8_t bytes[] = {0x01, 0x24, 0x00, 0x00};
    EXPECT_EQ(BinaryLrc(bytes, 4), 0xDB);
}

TEST(Codec, BigEndianFields) {
    std::uint8_t buf[8] = {};
    std::uint16_t cursor = 0;
    PackBigEndian(buf, 1, 4, cursor);
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 4), (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // A width of 2 keeps only the low 16 bits, 0x5678, and the carried cursor places them at
    // offsets 4 and 5.
    PackBigEndian(buf, 0x12345678, 2, cursor);
    EXPECT_EQ(buf[4], 0x56);
    EXPECT_EQ(buf[5], 0x78);
    cursor = 0;
    std::uint32_t v = 99;
    UnpackBigEndian(buf, v, 4, cursor);
    EXPECT_EQ(v, 1u);
    const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    cursor = 0;
    UnpackBigEndian(ones, v, 4, cursor);
    // The field is unpacked unsigned, so a negative value appears only after the cast.
    EXPECT_EQ(static_cast<std::int32_t>(v), -1);
}

}  // namespace
}  // namespace ncferry::protocol
