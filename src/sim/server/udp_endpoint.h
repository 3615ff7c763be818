// The NC's UDP socket: requests from anyone, each reply to its sender from the bound address.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <span>
#include <string>

#include "sim/unique_fd.h"

namespace ncferry::sim {

class UdpEndpoint {
  public:
    bool Open(const std::string& address, std::uint16_t port, std::string& error);

    int Fd() const { return socket_.Get(); }
    // The address really bound, "ADDRESS:PORT".
    std::string BoundText() const;

    // One waiting datagram into `buffer`; false when none. A datagram larger than the buffer
    // is reported with its full size so the caller can drop it.
    bool Receive(std::span<std::uint8_t> buffer, std::size_t& size, sockaddr_in& from);
    void Send(std::span<const std::uint8_t> bytes, const sockaddr_in& to);

  private:
    UniqueFd socket_;
};

}  // namespace ncferry::sim
