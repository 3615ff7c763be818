// Frame codec: hex pairs, the LRC and the big-endian body fields.
//
// Every operation works in place on a buffer the caller owns and advances a 16-bit cursor the
// caller keeps; nothing allocates and nothing fails.
#pragma once

#include <cstddef>
#include <cstdint>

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

void EncodeHexByte(std::uint8_t value, char* text, std::uint16_t& cursor);
void DecodeHexByte(std::uint8_t& result, const char* text, std::uint16_t& cursor);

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
