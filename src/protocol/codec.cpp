/*
 * Builds complete reply and request frames as hex text, and converts integers to and from
 * big-endian body fields. Both builders write into the caller's buffer, close the frame with a
 * checksum and CR LF, and return its length without a terminating null. The checksum is the
 * negated byte sum, so adding it to the bytes it covers gives 0 modulo 256.
 */
#include "protocol/codec.h"

namespace ncferry::protocol {

// `count` must be even, since each step consumes two characters.
std::uint8_t FrameLrc(const char* text, std::uint16_t count) {
    std::uint8_t sum = 0;
    std::uint16_t cursor = 0;
    while (cursor < count) {
        std::uint8_t b = 0;
        DecodeHexByte(b, text, cursor);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return static_cast<std::uint8_t>(0 - sum);
}

std::uint8_t BinaryLrc(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return static_cast<std::uint8_t>(0 - sum);
}

// `count` is at most 4, the width of the value. Higher bytes are dropped: -2 in 2 bytes gives FF
// FE.
void PackBigEndian(std::uint8_t* buffer, std::int32_t value, std::uint8_t count,
                   std::uint16_t& cursor) {
    const auto v = static_cast<std::uint32_t>(value);
    for (std::uint8_t i = 0; i < count; ++i) {
        buffer[cursor + i] = static_cast<std::uint8_t>(v >> (8 * (count - 1 - i)));
    }
    cursor = static_cast<std::uint16_t>(cursor + count);
}

// Nothing is sign-extended: FF FE gives 65534, so a caller expecting a signed field converts it.
void UnpackBigEndian(const std::uint8_t* buffer, std::uint32_t& result, std::uint8_t count,
                     std::uint16_t& cursor) {
    result = 0;
    for (std::uint8_t i = 0; i < count; ++i) {
        result |= static_cast<std::uint32_t>(buffer[cursor + i]) << (8 * (count - 1 - i));
    }
    cursor = static_cast<std::uint16_t>(cursor + count);
}

std::uint16_t BuildFrame(char* frame, std::uint8_t deviceId, std::uint8_t function,
                         const std::uint8_t* body, std::uint16_t length) {
    frame[0] = kFrameStart;
    const std::uint8_t head[4] = {deviceId, function, static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length & 0xFF)};
    EncodeHexBytes(head, sizeof head, frame + 1);
    // The body starts at 9, after ":" and the eight header digits.
    EncodeHexBytes(body, length, frame + 9);
    std::uint16_t cursor = static_cast<std::uint16_t>(9 + 2 * length);
    // The LRC of the pairs just written is that of the bytes they came from: no second pass
    // over the text.
    EncodeHexByte(static_cast<std::uint8_t>(BinaryLrc(head, sizeof head) + BinaryLrc(body, length)),
                  frame, cursor);
    frame[cursor++] = kCr;
    frame[cursor++] = kLf;
    return cursor;
}

std::uint16_t BuildExceptionFrame(char* frame, std::uint8_t deviceId, std::uint8_t function,
                                  std::uint8_t code) {
    frame[0] = kFrameStart;
    std::uint16_t cursor = 1;
    EncodeHexByte(deviceId, frame, cursor);
    EncodeHexByte(static_cast<std::uint8_t>(function | kExceptionFlag), frame, cursor);
    EncodeHexByte(code, frame, cursor);
    // Covers the six digits after ":": 01 A4 02 sums to A7, giving 59.
    EncodeHexByte(FrameLrc(frame + 1, static_cast<std::uint16_t>(cursor - 1)), frame, cursor);
    frame[cursor++] = kCr;
    frame[cursor++] = kLf;
    return cursor;
}

}  // namespace ncferry::protocol
