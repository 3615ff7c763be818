/*
 * Sends and receives datagrams on an IPv4 socket bound to a port the system picks. Addresses are
 * kept in host byte order and converted at each socket call. Receive stores the sender in `last`,
 * which Reply sends to, so a test must receive something before it replies.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ncferry::testing {
namespace {

UdpPeer::Endpoint FromSocketAddress(const sockaddr_in& a) {
    return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

sockaddr_in ToSocketAddress(const UdpPeer::Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.address);
    a.sin_port = htons(e.port);
    return a;
}

}  // namespace

UdpPeer::UdpPeer(const char* address) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    socket_ = fd;
    sockaddr_in self{};
    // The port stays zero, which makes bind choose a free one; getsockname below then finds out
    // which.
    self.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &self.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    socklen_t len = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    self_ = FromSocketAddress(self);
}

UdpPeer::~UdpPeer() { ::close(static_cast<int>(socket_)); }

std::vector<std::uint8_t> UdpPeer::Receive(int ms) {
    const int fd = static_cast<int>(socket_);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return {};
    // Larger than any IPv4 datagram's payload (65507 bytes), so nothing is cut off.
    std::vector<std::uint8_t> buf(65536);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n >= 0) last = FromSocketAddress(from);
    // An empty datagram returns the same empty vector as a time-out, but it does update `last`.
    buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buf;
}

void UdpPeer::SendTo(const Endpoint& to, const std::vector<std::uint8_t>& bytes) const {
    const sockaddr_in a = ToSocketAddress(to);
    ::sendto(static_cast<int>(socket_), bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

}  // namespace ncferry::testing
