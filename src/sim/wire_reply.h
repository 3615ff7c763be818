// A reply as it goes on the link, faults applied: the bytes, how often to send them and after
// how long. Size 0 is silence.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/codec.h"
#include "sim/faults.h"
#include "sim/link_kind.h"
#include "sim/reply.h"

namespace ncferry::sim {

// Noise for the garbage fault: neither ":" nor LF, so the workstation drops it unseen.
inline constexpr std::array<std::uint8_t, 6> kGarbage{0x00, 0xFF, '#', '@', '~', '\r'};
// The longest reply: garbage, then a frame with the largest body.
inline constexpr std::size_t kMaxWireReply = kGarbage.size() + protocol::kRequestFrameCapacity;

struct WireReply {
    std::array<std::uint8_t, kMaxWireReply> bytes{};
    std::uint16_t size = 0;
    std::uint8_t copies = 0;
    std::uint32_t delayMs = 0;

    std::span<const std::uint8_t> View() const { return {bytes.data(), size}; }
};

// Puts `reply` to request (`id`, `function`) in the link's form with the faults of `faults`.
void EncodeReply(LinkKind link, std::uint8_t id, std::uint8_t function, const Reply& reply,
                 const FaultDecision& faults, std::uint32_t delayMs, WireReply& out);

}  // namespace ncferry::sim
