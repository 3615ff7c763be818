// The test client on Winsock 2.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "dnc/diagnostics.h"
#include "protocol/network_startup.h"
#include "protocol/windows_text.h"

namespace ncferry::dnc {

namespace {

// Without this, a test datagram that met no listener makes Windows fail the next receive with
// WSAECONNRESET; POSIX reports nothing on an unconnected socket, and the log says "no reply".
constexpr DWORD kUdpConnReset = IOC_IN | IOC_VENDOR | 12;

// The member is a signed integer so that -1 can mean no socket on both systems; Winsock calls need
// it back as a SOCKET.
SOCKET Handle(std::intptr_t socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock keeps one last error for each thread, so this must be called right after the call that
// failed, before another can replace it.
std::string SocketError() {
    return platform::SystemMessage(static_cast<unsigned long>(::WSAGetLastError()));
}

}  // namespace

std::uint32_t MillisecondClock() {
    // Counts from the start of the system, sleep included, as CLOCK_BOOTTIME does.
    return static_cast<std::uint32_t>(::GetTickCount64());
}

TestDatagramClient::~TestDatagramClient() {
    if (socket_ >= 0) ::closesocket(Handle(socket_));
}

bool TestDatagramClient::Open(const std::string& host, std::uint16_t port) {
    if (socket_ >= 0) ::closesocket(Handle(socket_));
    // Every failed return below leaves the client closed, and the old socket is not closed twice.
    socket_ = -1;
    peerAddress_ = 0;
    peerPort_ = htons(port);
    // Winsock has to be started before a socket can be made.
    if (!platform::StartNetworking()) {
        error_ = "the network (Winsock) cannot be used";
        return false;
    }
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        error_ = "invalid test peer address: " + host;
        return false;
    }
    peerAddress_ = address.s_addr;
    // The flag keeps child processes from inheriting the socket, as SOCK_CLOEXEC does across an
    // exec on POSIX.
    const SOCKET s =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        error_ = SocketError();
        return false;
    }
    // FALSE turns the reset reports off. The result of the call is not looked at: if it is
    // refused, the client still opens, with the reports left on.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, kUdpConnReset, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    socket_ = static_cast<std::intptr_t>(s);
    return true;
}

bool TestDatagramClient::Send(std::span<const std::uint8_t> datagram) {
    if (socket_ < 0) {
        error_ = "test client is not open";
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = peerPort_;
    peer.sin_addr.s_addr = peerAddress_;
    if (::sendto(Handle(socket_), reinterpret_cast<const char*>(datagram.data()),
                 static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&peer),
                 sizeof peer) == SOCKET_ERROR) {
        error_ = SocketError();
        return false;
    }
    return true;
}

long TestDatagramClient::Receive(int timeoutMs) {
    if (socket_ < 0) {
        error_ = "test client is not open";
        return -1;
    }
    WSAPOLLFD p{};
    p.fd = Handle(socket_);
    p.events = POLLRDNORM;
    const int r = ::WSAPoll(&p, 1, timeoutMs);
    // The time-out; an empty datagram also ends as 0, from recv.
    if (r == 0) return 0;
    if (r == SOCKET_ERROR) {
        error_ = SocketError();
        return -1;
    }
    // Unlike POSIX, Winsock fails a datagram longer than the buffer with WSAEMSGSIZE, so one above
    // 4500 bytes returns -1 here and not a cut length.
    const int n = ::recv(Handle(socket_), reinterpret_cast<char*>(buffer_.data()),
                         static_cast<int>(buffer_.size()), 0);
    if (n == SOCKET_ERROR) {
        error_ = SocketError();
        return -1;
    }
    return static_cast<long>(n);
}

}  // namespace ncferry::dnc
