/*
 * Binds one non-blocking IPv4 UDP socket and exchanges datagrams over it. Receiving records the
 * sender's address and port in network byte order, and sending puts them back unchanged, so a
 * reply goes to whoever asked. The socket is never connected, which is why each send names its
 * destination. Opening must succeed before the other calls are of use.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/server/udp_endpoint.h"

namespace ncferry::sim {

namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// No htons here, because the peer's port is already in network order; swapping again on a
// little-endian host would turn port 8193 (0x2001) into 288 (0x0120).
sockaddr_in ToSockaddr(const UdpPeer& peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = peer.address;
    address.sin_port = peer.port;
    return address;
}

}  // namespace

bool UdpEndpoint::Open(const std::string& address, std::uint16_t port, std::string& error) {
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket_.Valid()) {
        error = std::string("UDP socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Only numeric dotted addresses pass; a host name is refused, not looked up.
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    if (::bind(Fd(socket_.Get()), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error =
            "cannot bind UDP " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string UdpEndpoint::BoundText() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(Fd(socket_.Get()), reinterpret_cast<sockaddr*>(&local), &size);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    // Asking the socket instead of repeating the arguments of Open shows the port the system
    // picked when 0 was requested.
    return std::string(text) + ":" + std::to_string(ntohs(local.sin_port));
}

bool UdpEndpoint::Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpPeer& from) {
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    // MSG_TRUNC: the datagram's full size, even when only part of it fits.
    const ssize_t n = ::recvfrom(Fd(socket_.Get()), buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sender), &senderSize);
    // An empty queue and a real socket error both end here, with `size` and `from` left unchanged.
    if (n < 0) return false;
    // For a 1500-byte datagram and a 1024-byte buffer this is 1500, though only 1024 bytes were
    // stored, so compare it with the buffer before using the data. An empty datagram gives 0 and
    // still counts as received.
    size = static_cast<std::size_t>(n);
    from.address = sender.sin_addr.s_addr;
    from.port = sender.sin_port;
    return true;
}

void UdpEndpoint::Send(std::span<const std::uint8_t> bytes, const UdpPeer& to) {
    const sockaddr_in address = ToSockaddr(to);
    // A send that fails is a lost reply, which the workstation already survives.
    ::sendto(Fd(socket_.Get()), bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

}  // namespace ncferry::sim
