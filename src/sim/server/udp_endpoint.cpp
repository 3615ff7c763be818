/*
 * Receives requests and sends replies over one IPv4 UDP socket. Open creates and binds it, Receive
 * yields one datagram with its sender, and Send answers that sender through the same socket, so
 * replies come from the bound port.
 */
#include "sim/server/udp_endpoint.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace ncferry::sim {

bool UdpEndpoint::Open(const std::string& address, std::uint16_t port, std::string& error) {
    // Non-blocking, so Receive returns false on an empty queue instead of stalling its caller.
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket_.Valid()) {
        error = std::string("UDP socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // inet_pton takes numeric dotted addresses only; a host name or an empty string ends here.
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    if (::bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error =
            "cannot bind UDP " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string UdpEndpoint::BoundText() const {
    // Asked from the socket because a bind to port 0 lets the system choose the port, which only
    // getsockname can tell.
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&local), &size);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(local.sin_port));
}

bool UdpEndpoint::Receive(std::span<std::uint8_t> buffer, std::size_t& size, sockaddr_in& from) {
    socklen_t fromSize = sizeof from;
    // MSG_TRUNC makes n the datagram's real length: 2000 bytes arriving in a 1500-byte buffer give
    // 2000, and the last 500 are lost.
    const ssize_t n = ::recvfrom(socket_.Get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 0) return false;
    size = static_cast<std::size_t>(n);
    return true;
}

void UdpEndpoint::Send(std::span<const std::uint8_t> bytes, const sockaddr_in& to) {
    // A send that fails is a lost reply, which the workstation already survives.
    ::sendto(socket_.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

}  // namespace ncferry::sim
