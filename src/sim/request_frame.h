// Taking a request apart as it arrived: an ASCII line from ":" through CR LF, hex in either
// case and checked by its LRC, or a datagram of the six-byte header and the same bytes in
// binary. What cannot be read is ignored, as on a shared line; a request whose length field
// disagrees with what it carries is known by its device ID and refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/codec.h"

namespace ncferry::sim {

inline constexpr std::size_t kDatagramHeaderSize = 6;
// Header, device ID, function, length and the largest body.
inline constexpr std::size_t kMaxRequestDatagram =
    kDatagramHeaderSize + 4 + protocol::kMaxBodyLength;

enum class ParseStatus : std::uint8_t {
    Ok,
    Unreadable,      // not a frame: no answer at all
    LengthMismatch,  // a frame whose length field is not what it carries
};

struct Request {
    ParseStatus status = ParseStatus::Unreadable;
    std::uint8_t id = 0;
    std::uint8_t function = 0;
    std::array<std::uint8_t, protocol::kMaxBodyLength> body{};
    std::uint16_t length = 0;

    std::span<const std::uint8_t> Body() const { return {body.data(), length}; }
};

void ParseSerialRequest(std::span<const std::uint8_t> line, Request& out);
void ParseDatagramRequest(std::span<const std::uint8_t> datagram, Request& out);

}  // namespace ncferry::sim
