// The NC's UDP socket: requests from anyone, each reply to its sender from the bound address
// (udp_endpoint_posix.cpp, udp_endpoint_windows.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/unique_socket.h"
#include "sim/server/udp_peer.h"

namespace ncferry::sim {

class UdpEndpoint {
  public:
    UdpEndpoint() = default;
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    bool Open(const std::string& address, std::uint16_t port, std::string& error);

    // The socket as the host knows it, for waiting on: a descriptor or a SOCKET.
    std::intptr_t Handle() const { return socket_.Get(); }
    // The address really bound, "ADDRESS:PORT".
    std::string BoundText() const;

    // One waiting datagram into `buffer`; false when none. A datagram larger than the buffer
    // is reported with a size larger than the buffer so the caller can drop it.
    bool Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpPeer& from);
    void Send(std::span<const std::uint8_t> bytes, const UdpPeer& to);

  private:
    UniqueSocket socket_;
};

}  // namespace ncferry::sim
