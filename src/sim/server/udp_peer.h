// Where a datagram came from and where its reply goes, as the sockets carry it, without the
// host's socket headers.
#pragma once

#include <cstdint>

namespace ncferry::sim {

struct UdpPeer {
    std::uint32_t address = 0;  // IPv4, network byte order
    std::uint16_t port = 0;     // network byte order
};

}  // namespace ncferry::sim
