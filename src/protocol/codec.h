// Frame codec: hex pairs, the LRC and the big-endian body fields.
//
// Every operation works in place on a buffer the caller owns and advances a 16-bit cursor the
// caller keeps; nothing allocates and nothing fails.
#pragma once

#include <array>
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
    result = static_cast<std::uint8_t>(
        detail::kNibbles[static_cast<std::uint8_t>(text[cursor])] << 4 |
        detail::kNibbles[static_cast<std::uint8_t>(text[cursor + 1])]);
    cursor = static_cast<std::uint16_t>(cursor + 2);
}

// `count` bytes as 2 * count hex digits at `text`.
inline void EncodeHexBytes(const std::uint8_t* bytes, std::size_t count, char* text) {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(text + 2 * i, &detail::kPairs[2 * bytes[i]], 2);
}
// `count` hex pairs at `text` into `bytes`; returns the sum of the bytes modulo 256, from which
// the LRC of what was decoded follows without decoding the text a second time.
inline std::uint8_t DecodeHexBytes(const char* text, std::size_t count, std::uint8_t* bytes) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(
            detail::kNibbles[static_cast<std::uint8_t>(text[2 * i])] << 4 |
            detail::kNibbles[static_cast<std::uint8_t>(text[2 * i + 1])]);
        bytes[i] = b;
        sum = static_cast<std::uint8_t>(sum + b);
    }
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
