// The two link functions bound into the engine. Each call looks at the current link mode and
// runs the serial or the UDP half.
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/engine.h"
#include "protocol/serial_link.h"
#include "protocol/udp_link.h"

namespace ncferry::protocol {

enum class LinkMode : std::uint8_t { Com = 0, Net = 1 };

// The retry counts a link runs with when nothing asks for others: after a device search, after
// a DNC run and on its stop.
inline constexpr std::int32_t kNormalComRetries = 5;
inline constexpr std::int32_t kNormalNetRetries = 10;

class Link {
public:
    Link(SerialLink& serial, UdpLink& udp) : serial_(serial), udp_(udp) {}

    std::uint8_t LinkReceive(char* buffer, std::int32_t& length);
    void LinkSend(const char* frame);
    std::int32_t LineTimeMs(std::uint32_t characters) const;
    // Byte mode's wait for input: the serial line's own; other modes have none.
    void LinkWait(std::int32_t ms);

    // Binds LinkReceive, LinkSend, the wait and the line time into the engine.
    void BindTo(TransactionEngine& engine);

    void SetMode(std::uint8_t mode) { mode_.store(mode); }
    void SetMode(LinkMode mode) { mode_.store(static_cast<std::uint8_t>(mode)); }
    std::uint8_t Mode() const { return mode_.load(); }

    SerialLink& Serial() { return serial_; }
    UdpLink& Udp() { return udp_; }

private:
    SerialLink& serial_;
    UdpLink& udp_;
    std::atomic<std::uint8_t> mode_{0};
};

}  // namespace ncferry::protocol
