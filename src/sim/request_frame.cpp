/*
 * Turns a serial line or a datagram into a Request. Both parsers start by marking the request
 * unreadable with length 0, so an early return leaves that result standing. Once the bytes are
 * accepted, the length is what was actually carried, and the announced length only decides between
 * Ok and LengthMismatch.
 */
#include "sim/request_frame.h"

namespace ncferry::sim {

namespace {

// The strict form of a hex digit: a request that carries anything else is noise.
int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The caller must make sure that at + 1 is still inside the line. The characters "4F" give 4 << 4
// | 15 = 79.
bool DecodePair(std::span<const std::uint8_t> line, std::size_t at, std::uint8_t& out) {
    const int high = HexValue(line[at]);
    const int low = HexValue(line[at + 1]);
    if (high < 0 || low < 0) return false;
    out = static_cast<std::uint8_t>(high << 4 | low);
    return true;
}

constexpr std::size_t kContentBytesBeforeBody = 4;  // device ID, function, length

}  // namespace

void ParseSerialRequest(std::span<const std::uint8_t> line, Request& out) {
    out.status = ParseStatus::Unreadable;
    out.length = 0;
    // ":" + 4 content bytes + LRC as hex pairs + CR LF.
    constexpr std::size_t kShortest = 1 + 2 * (kContentBytesBeforeBody + 1) + 2;
    // The lower limit of 13 characters leaves at least five decoded bytes, so the subtraction for
    // bodyBytes cannot wrap.
    if (line.size() < kShortest || line.size() > protocol::kRequestFrameCapacity) return;
    if (line[0] != protocol::kFrameStart || line[line.size() - 2] != protocol::kCr ||
        line.back() != protocol::kLf) {
        return;
    }
    const std::size_t hexChars = line.size() - 3;
    if (hexChars % 2 != 0) return;
    const std::size_t bytes = hexChars / 2;
    const std::size_t bodyBytes = bytes - kContentBytesBeforeBody - 1;

    std::uint8_t header[kContentBytesBeforeBody];
    std::uint8_t sum = 0;
    // Body bytes are stored before the checksum is known; if a later check fails, length is still
    // 0 and Body() shows none of them. The last byte, the LRC, is added to the sum but not stored.
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint8_t value = 0;
        if (!DecodePair(line, 1 + 2 * i, value)) return;
        sum = static_cast<std::uint8_t>(sum + value);
        if (i < kContentBytesBeforeBody) {
            header[i] = value;
        } else if (i < kContentBytesBeforeBody + bodyBytes) {
            out.body[i - kContentBytesBeforeBody] = value;
        }
    }
    // For the bytes 01 03 00 00 the sum is 4, so an LRC of FC brings it to 256, which is 0 in
    // eight bits.
    if (sum != 0) return;  // the LRC makes the sum of all bytes zero

    out.id = header[0];
    out.function = header[1];
    out.length = static_cast<std::uint16_t>(bodyBytes);
    const std::size_t announced = static_cast<std::size_t>(header[2]) << 8 | header[3];
    out.status = announced == bodyBytes ? ParseStatus::Ok : ParseStatus::LengthMismatch;
}

void ParseDatagramRequest(std::span<const std::uint8_t> datagram, Request& out) {
    out.status = ParseStatus::Unreadable;
    out.length = 0;
    constexpr std::size_t kShortest = kDatagramHeaderSize + kContentBytesBeforeBody;
    // The upper limit also keeps the copy below within out.body.
    if (datagram.size() < kShortest || datagram.size() > kMaxRequestDatagram) return;
    // The header's fields are not checked: the NC answers whatever stands there.
    const auto content = datagram.subspan(kDatagramHeaderSize);
    const std::size_t bodyBytes = content.size() - kContentBytesBeforeBody;
    out.id = content[0];
    out.function = content[1];
    for (std::size_t i = 0; i < bodyBytes; ++i) out.body[i] = content[kContentBytesBeforeBody + i];
    out.length = static_cast<std::uint16_t>(bodyBytes);
    // The length field is high byte first: 01 02 announces 258 bytes. A mismatch still leaves the
    // ID and function filled in for the refusal.
    const std::size_t announced = static_cast<std::size_t>(content[2]) << 8 | content[3];
    out.status = announced == bodyBytes ? ParseStatus::Ok : ParseStatus::LengthMismatch;
}

}  // namespace ncferry::sim
