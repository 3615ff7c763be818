#include <winsock2.h>
#include <ws2tcpip.h>

#include "protocol/network_startup.h"
#include "protocol/windows_text.h"
#include "sim/server/udp_endpoint.h"

namespace ncferry::sim {

namespace {

// Without this a reply that meets a closed port (an ICMP "port unreachable") makes the next
// receive fail with WSAECONNRESET, for a datagram socket that has no connection to reset.
// SIO_UDP_CONNRESET, which MinGW's headers lack.
constexpr DWORD kUdpConnReset = _WSAIOW(IOC_VENDOR, 12);

SOCKET Socket(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

std::string LastError() {
    return platform::SystemMessage(static_cast<unsigned long>(::WSAGetLastError()));
}

}  // namespace

bool UdpEndpoint::Open(const std::string& address, std::uint16_t port, std::string& error) {
    if (!platform::StartNetworking()) {
        error = "UDP socket: Winsock did not start";
        return false;
    }
    socket_.Reset(static_cast<std::intptr_t>(
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
    if (!socket_.Valid()) {
        error = "UDP socket: " + LastError();
        return false;
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(Socket(socket_.Get()), FIONBIO, &nonBlocking) != 0) {
        error = "UDP socket: " + LastError();
        return false;
    }
    BOOL reportResets = FALSE;
    DWORD returned = 0;
    // Best effort: without it a reset only ends one batch of receives early.
    ::WSAIoctl(Socket(socket_.Get()), kUdpConnReset, &reportResets, sizeof reportResets, nullptr, 0,
               &returned, nullptr, nullptr);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    if (::bind(Socket(socket_.Get()), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot bind UDP " + address + ":" + std::to_string(port) + ": " + LastError();
        return false;
    }
    return true;
}

std::string UdpEndpoint::BoundText() const {
    sockaddr_in local{};
    int size = sizeof local;
    ::getsockname(Socket(socket_.Get()), reinterpret_cast<sockaddr*>(&local), &size);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(local.sin_port));
}

bool UdpEndpoint::Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpPeer& from) {
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    const int n = ::recvfrom(Socket(socket_.Get()), reinterpret_cast<char*>(buffer.data()),
                             static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (n == SOCKET_ERROR) {
        // Winsock has no MSG_TRUNC: a datagram too large is cut and reported as an error,
        // which still tells the caller to drop it.
        if (::WSAGetLastError() != WSAEMSGSIZE) return false;
        size = buffer.size() + 1;
    } else {
        size = static_cast<std::size_t>(n);
    }
    from.address = sender.sin_addr.s_addr;
    from.port = sender.sin_port;
    return true;
}

void UdpEndpoint::Send(std::span<const std::uint8_t> bytes, const UdpPeer& to) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = to.address;
    address.sin_port = to.port;
    // A send that fails is a lost reply, which the workstation already survives.
    ::sendto(Socket(socket_.Get()), reinterpret_cast<const char*>(bytes.data()),
             static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&address),
             sizeof address);
}

}  // namespace ncferry::sim
