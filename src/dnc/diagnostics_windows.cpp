// The test client on Winsock 2.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include "dnc/diagnostics.h"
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

UniqueSocket TestDatagramClient::OpenSocket(std::string& why) {
    const SOCKET s =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        why = SocketError();
        return UniqueSocket();
    }
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, kUdpConnReset, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    return UniqueSocket(static_cast<std::intptr_t>(s));
}

bool TestDatagramClient::SendTo(std::intptr_t socket, std::uint32_t address, std::uint16_t port,
                                std::span<const std::uint8_t> datagram, std::string& why) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    const auto* bytes = reinterpret_cast<const char*>(datagram.data());
    const auto* to = reinterpret_cast<const sockaddr*>(&peer);
    if (::sendto(Handle(socket), bytes, static_cast<int>(datagram.size()), 0, to, sizeof peer) !=
        SOCKET_ERROR)
        return true;
    why = SocketError();
    return false;
}

int TestDatagramClient::WaitReadable(std::intptr_t socket, int timeoutMs, std::string& why) {
    WSAPOLLFD p{};
    p.fd = Handle(socket);
    p.events = POLLRDNORM;
    const int r = ::WSAPoll(&p, 1, timeoutMs);
    if (r == SOCKET_ERROR) why = SocketError();
    return r == SOCKET_ERROR ? -1 : r;
}

long TestDatagramClient::ReceiveOne(std::intptr_t socket, std::span<std::uint8_t> buffer,
                                    std::string& why) {
    const int n = ::recv(Handle(socket), reinterpret_cast<char*>(buffer.data()),
                         static_cast<int>(buffer.size()), 0);
    if (n == SOCKET_ERROR) why = SocketError();
    return n == SOCKET_ERROR ? -1 : static_cast<long>(n);
}

}  // namespace ncferry::dnc
