/*
 * Does the work of a loopback datagram peer through Winsock. The constructor binds to a port the
 * system picks and reads it back into self_, and Receive polls before it reads. The sender of each
 * datagram received goes into `last`, where Reply finds its destination.
 */
#include "support/udp_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "protocol/network_startup.h"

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

// The header stores the socket as an integer so that it needs no Winsock types; this turns it
// back.
SOCKET Handle(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

}  // namespace

UdpPeer::UdpPeer(const char* address) {
    // Winsock refuses socket calls until it has been started, so this must come first.
    platform::StartNetworking();
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    socket_ = static_cast<std::intptr_t>(s);
    sockaddr_in self{};
    // With the port left at zero bind picks a free one, and getsockname reports it.
    self.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &self.sin_addr);
    ::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self);
    int len = sizeof self;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&self), &len);
    self_ = FromSocketAddress(self);
}

UdpPeer::~UdpPeer() { ::closesocket(Handle(socket_)); }

std::vector<std::uint8_t> UdpPeer::Receive(int ms) {
    WSAPOLLFD p{Handle(socket_), POLLRDNORM, 0};
    if (::WSAPoll(&p, 1, ms) <= 0) return {};
    std::vector<std::uint8_t> buf(65536);
    sockaddr_in from{};
    int len = sizeof from;
    // Winsock takes char pointers and int lengths, hence the casts; 65536 fits an int.
    const int n = ::recvfrom(Handle(socket_), reinterpret_cast<char*>(buf.data()),
                             static_cast<int>(buf.size()), 0, reinterpret_cast<sockaddr*>(&from),
                             &len);
    if (n >= 0) last = FromSocketAddress(from);
    buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buf;
}

void UdpPeer::SendTo(const Endpoint& to, const std::vector<std::uint8_t>& bytes) const {
    const sockaddr_in a = ToSocketAddress(to);
    ::sendto(Handle(socket_), reinterpret_cast<const char*>(bytes.data()),
             static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

}  // namespace ncferry::testing
