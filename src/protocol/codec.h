// Frame codec: hex pairs, the LRC and the big-endian body fields.
//
// Every operation works in place on a buffer the caller owns and advances a 16-bit cursor the
// caller keeps; nothing allocates and nothing fails.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ncferry::protocol {

inline constexpr std::uint16_t kMaxBodyLength = 1024;
// ":" + 8 header characters + 2 per body byte + LRC pair + CR LF.
inline constexpr std::size_t kRequestFrameCapacity = 13 + 2 * kMaxBodyLength;  // 2061
inline constexpr std::size_t kReplyFrameCapacity = 2048;

inline constexpr std::uint8_t kCommandFunction = 0x24;
inline constexpr std::uint8_t kDataFunction = 0x25;
inline constexpr std::uint8_t kExceptionFlag = 0x80;

inline constexpr char kFrameStart = ':';
inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';

namespace detail {
// The value of a hex digit, lower case and upper case alike; any other character gives
// whatever the digit arithmetic gives (its low nibble), as the NC's own decoder does.
constexpr std::uint8_t NibbleOf(std::uint8_t c) {
    return static_cast<std::uint8_t>((c <= 0x39 ? c - 0x30 : c - 0x37) & 0x0F);
}
constexpr std::array<std::uint8_t, 256> kNibbles = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = NibbleOf(static_cast<std::uint8_t>(c));
    return t;
}();
inline constexpr char kDigits[] = "0123456789ABCDEF";
// Both digits of every byte value, so a run of bytes costs one look-up a byte.
constexpr std::array<char, 512> kPairs = [] {
    std::array<char, 512> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        t[2 * b] = kDigits[b >> 4];
        t[2 * b + 1] = kDigits[b & 0x0F];
    }
    return t;
}();
}  // namespace detail

// Inline: a frame is hundreds of pairs, and a call per pair cost more than the pair.
inline void EncodeHexByte(std::uint8_t value, char* text, std::uint16_t& cursor) {
    text[cursor] = detail::kDigits[value >> 4];
    text[cursor + 1] = detail::kDigits[value & 0x0F];
    cursor = static_cast<std::uint16_t>(cursor + 2);
}
inline void DecodeHexByte(std::uint8_t& result, const char* text, std::uint16_t& cursor) {
    result =
        static_cast<std::uint8_t>(detail::kNibbles[static_cast<std::uint8_t>(text[cursor])] << 4 |
                                  detail::kNibbles[static_cast<std::uint8_t>(text[cursor + 1])]);
    cursor = static_cast<std::uint16_t>(cursor + 2);
}

// `count` bytes as 2 * count hex digits at `text`, as EncodeHexByte writes them.
inline void EncodeHexBytes(const std::uint8_t* bytes, std::size_t count, char* text) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at a time: their nibbles spread over the bytes of a 64-bit word, each then
        // '0' + n, or 'A' + n - 10 above 9.
        constexpr std::uint64_t kLane = 0x000F000F000F000Full;
        for (; i + 4 <= count; i += 4) {
            std::uint32_t four = 0;
            std::memcpy(&four, bytes + i, sizeof four);
            std::uint64_t y = four;
            y = (y | (y << 16)) & 0x0000FFFF0000FFFFull;
            y = (y | (y << 8)) & 0x00FF00FF00FF00FFull;
            const std::uint64_t n = ((y >> 4) & kLane) | ((y & kLane) << 8);
            const std::uint64_t letters =
                ((n + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
            const std::uint64_t digits = n + 0x3030303030303030ull + letters * 7;
            std::memcpy(text + 2 * i, &digits, sizeof digits);
        }
    }
    for (; i < count; ++i) std::memcpy(text + 2 * i, &detail::kPairs[2 * bytes[i]], 2);
}
// `count` hex pairs at `text` into `bytes`; returns the sum of the bytes modulo 256, from which
// the LRC of what was decoded follows without decoding the text a second time. Each byte is
// what DecodeHexByte gives for its pair, whatever the characters.
inline std::uint8_t DecodeHexBytes(const char* text, std::size_t count, std::uint8_t* bytes) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pairs at a time in one 64-bit word, a character in each byte: NibbleOf is the
        // low nibble, plus 9 for a character above '9'.
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        constexpr std::uint64_t kNibble = 0x0F0F0F0F0F0F0F0Full;
        for (; i + 4 <= count; i += 4) {
            std::uint64_t w = 0;
            std::memcpy(&w, text + 2 * i, sizeof w);
            // Bit 7 of a byte: the character is above 0x39 (no carry leaves a byte).
            const std::uint64_t above = (((w & kLow7) + 0x4646464646464646ull) | w) & kHigh;
            const std::uint64_t nibbles = ((w & kNibble) + (above >> 7) * 9) & kNibble;
            std::uint64_t x = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFull;
            x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
            const auto four = static_cast<std::uint32_t>(x | (x >> 16));
            std::memcpy(bytes + i, &four, sizeof four);
        }
    }
    for (; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(
            detail::kNibbles[static_cast<std::uint8_t>(text[2 * i])] << 4 |
            detail::kNibbles[static_cast<std::uint8_t>(text[2 * i + 1])]);
    }
    std::uint8_t sum = 0;
    for (std::size_t j = 0; j < count; ++j) sum = static_cast<std::uint8_t>(sum + bytes[j]);
    return sum;
}

// LRC of the hex pairs in the first `count` characters of `text` (which starts after the ":").
std::uint8_t FrameLrc(const char* text, std::uint16_t count);

// Two's complement of the byte sum: the LRC of bytes already in binary form.
std::uint8_t BinaryLrc(const std::uint8_t* bytes, std::size_t count);

void PackBigEndian(std::uint8_t* buffer, std::int32_t value, std::uint8_t count,
                   std::uint16_t& cursor);
void UnpackBigEndian(const std::uint8_t* buffer, std::uint32_t& result, std::uint8_t count,
                     std::uint16_t& cursor);

// Writes ":", device ID, function, body length, body, LRC and CR LF at frame[0]; returns the
// number of characters written (13 + 2 * length). The caller guarantees length <= 1024 and
// room for the frame.
std::uint16_t BuildFrame(char* frame, std::uint8_t deviceId, std::uint8_t function,
                         const std::uint8_t* body, std::uint16_t length);

// Exception reply: ":", device ID, function | 0x80, code, LRC, CR LF (11 characters).
std::uint16_t BuildExceptionFrame(char* frame, std::uint8_t deviceId, std::uint8_t function,
                                  std::uint8_t code);

}  // namespace ncferry::protocol
