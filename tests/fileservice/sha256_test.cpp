#include "fileservice/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ncferry::fileservice {
namespace {

// Both ways of compressing blocks: the processor's (where it has them) and the portable one.
constexpr Sha256Rounds kRounds[] = {Sha256Rounds::Fastest, Sha256Rounds::Portable};

// The message has 56 bytes. The end mark and the 8-byte length need 9 more, and 65 do not fit into
// a block of 64, so the padding takes a second block.
const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct Vector {
    const char* name;
    std::string message;
    const char* hex;
    friend void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }
};

class KnownDigests : public ::testing::TestWithParam<Vector> {};

// Every split into two pieces must give the one-shot digest, which walks the carried-over
// part of a block across each boundary the padding cares about.
TEST_P(KnownDigests, WholeAndSplitAnywhere) {
    const auto& v = GetParam();
    EXPECT_EQ(Sha256Hex(v.message), v.hex);
    for (const Sha256Rounds rounds : kRounds) {
        for (std::size_t cut = 0; cut <= v.message.size(); ++cut) {
            Sha256 hash(rounds);
            hash.Update(std::string_view(v.message).substr(0, cut));
            hash.Update(std::string_view(v.message).substr(cut));
            ASSERT_EQ(hash.Hex(), v.hex) << "cut at " << cut << ", rounds " << int(rounds);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sha256, KnownDigests,
    ::testing::Values(
        Vector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"TwoBlocks448Bits", k448Bits,
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"TwoBlocks896Bits",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
               "nopqrlmnopqrsmnopqrstnopqrstu",
               "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // Lengths either side of where the length field no longer fits the last block.
        Vector{"Bytes55", std::string(55, 'x'),
               "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        Vector{"Bytes56", std::string(56, 'x'),
               "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        Vector{"Bytes64", std::string(64, 'x'),
               "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256, MillionAsInUnevenPieces) {
    const std::vector<std::uint8_t> as(1'000'000, 'a');
    constexpr std::array<std::size_t, 9> kPieces{1, 0, 63, 64, 65, 7, 4096, 127, 100'003};
    for (const Sha256Rounds rounds : kRounds) {
        Sha256 hash(rounds);
        std::size_t fed = 0;
        for (std::size_t i = 0; fed < as.size(); ++i) {
            const std::size_t n = std::min(kPieces[i % kPieces.size()], as.size() - fed);
            hash.Update(std::span(as).subspan(fed, n));
            fed += n;
        }
        EXPECT_EQ(hash.Hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
            << int(rounds);
    }
}

// Every byte value in every position of a run of blocks: the two ways agree, block after
// block, as a transfer feeds them (246 bytes at a time).
TEST(Sha256, ProcessorAndPortableRoundsAgree) {
    std::vector<std::uint8_t> bytes(64 * 1024);
    std::uint32_t x = 1;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    Sha256 fastest(Sha256Rounds::Fastest);
    Sha256 portable(Sha256Rounds::Portable);
    for (std::size_t at = 0; at < bytes.size(); at += 246) {
        const auto piece =
            std::span(bytes).subspan(at, std::min<std::size_t>(246, bytes.size() - at));
        fastest.Update(piece);
        portable.Update(piece);
        ASSERT_EQ(fastest.Final(), portable.Final()) << "after " << at + piece.size();
    }
}

// "abc" begins the 448-bit message, so one hash gives both digests in turn.
TEST(Sha256, RunningDigestLeavesTheHashOpen) {
    Sha256 hash;
    hash.Update(std::string_view(k448Bits).substr(0, 3));
    EXPECT_EQ(hash.Hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Reading a digest must not leave its padding in the running hash, or the second result here
    // and the digest after the next Update would be wrong.
    EXPECT_EQ(hash.Final(), hash.Final());
    hash.Update(std::string_view(k448Bits).substr(3));
    EXPECT_EQ(hash.Hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace ncferry::fileservice
