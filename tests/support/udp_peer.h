// A plain datagram socket on loopback that plays the NC in UDP link tests.
#pragma once

#include <cstdint>
#include <vector>

namespace ncferry::testing {

struct UdpPeer {
    // An IPv4 address and port, in host byte order.
    struct Endpoint {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
    };

    Endpoint last;  // where the last datagram came from

    explicit UdpPeer(const char* address = "127.0.0.1");
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t Port() const { return self_.port; }

    // The next datagram, or nothing after `ms` milliseconds.
    std::vector<std::uint8_t> Receive(int ms = 500);
    void SendTo(const Endpoint& to, const std::vector<std::uint8_t>& bytes) const;
    void Reply(const std::vector<std::uint8_t>& bytes) const { SendTo(last, bytes); }

  private:
    // A file descriptor on POSIX, a SOCKET on Windows.
    std::intptr_t socket_ = -1;
    Endpoint self_;
};

}  // namespace ncferry::testing
