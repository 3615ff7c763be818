// A plain datagram socket on loopback that plays the NC in UDP link tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ncferry::testing {

struct UdpPeer {
    int fd = -1;
    sockaddr_in self{};
    sockaddr_in last{};  // where the last datagram came from

    explicit UdpPeer(const char* address = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        self.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &self.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
        socklen_t len = sizeof self;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    }
    ~UdpPeer() { ::close(fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t Port() const { return ntohs(self.sin_port); }

    std::vector<std::uint8_t> Receive(int ms = 500) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return {};
        std::vector<std::uint8_t> buf(65536);
        socklen_t len = sizeof last;
        const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0,
                                     reinterpret_cast<sockaddr*>(&last), &len);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }
    void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) const {
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    void Reply(const std::vector<std::uint8_t>& bytes) const { SendTo(last, bytes); }
};

}  // namespace ncferry::testing
