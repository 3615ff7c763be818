// The UDP link's socket on Windows: Winsock 2. A Winsock receive time-out may leave the socket
// in an undefined state, so the receive waits in select() instead and reads only what is there.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "protocol/network_startup.h"
#include "protocol/udp_link.h"
#include "protocol/windows_text.h"

namespace ncferry::protocol {

namespace {

// Without this, a datagram that met no listener (an NC that is off) makes Windows fail the
// next receive with WSAECONNRESET; POSIX reports nothing on an unconnected socket.
constexpr DWORD kUdpConnReset = IOC_IN | IOC_VENDOR | 12;

SOCKET Handle(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

// True when a datagram is waiting, after up to `ms` milliseconds.
bool Readable(SOCKET s, long ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return ::select(0, &readable, nullptr, nullptr, &tv) > 0;
}

}  // namespace

UniqueSocket UdpLink::OpenSocket() {
    if (!platform::StartNetworking()) return UniqueSocket();
    const SOCKET s =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return UniqueSocket();
    UniqueSocket socket(static_cast<std::intptr_t>(s));
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, kUdpConnReset, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ::htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        return UniqueSocket();
    }
    return socket;
}

void UdpLink::UdpSetTarget(const std::string& ipText) {
    in_addr address{};
    // A text that does not convert leaves the broadcast address, which an unprivileged socket
    // may not send to: the send fails and is logged, as on a refused address.
    if (!platform::StartNetworking() || ::inet_pton(AF_INET, ipText.c_str(), &address) != 1) {
        address.s_addr = kNoAddress;
    }
    targetAddress_.store(address.s_addr);
}

void UdpLink::DiscardQueued() {
    const SOCKET s = Handle(socket_.Get());
    for (int i = 0; i < 4096 && Readable(s, 0); ++i) {
        if (::recv(s, reinterpret_cast<char*>(receiveBuffer_.data()),
                   static_cast<int>(receiveBuffer_.size()), 0) == SOCKET_ERROR &&
            ::WSAGetLastError() != WSAEMSGSIZE) {
            break;
        }
    }
}

bool UdpLink::SendDatagram(std::size_t size) {
    DiscardQueued();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = ::htons(targetPort_);
    target.sin_addr.s_addr = targetAddress_.load();
    return ::sendto(Handle(socket_.Get()), reinterpret_cast<const char*>(sendBuffer_.data()),
                    static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&target),
                    sizeof target) != SOCKET_ERROR;
}

long UdpLink::ReceiveDatagram(std::uint32_t& from) {
    const SOCKET s = Handle(socket_.Get());
    if (!Readable(s, kUdpReceiveTimeoutMs)) return -1;
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    const int n = ::recvfrom(s, reinterpret_cast<char*>(receiveBuffer_.data()),
                             static_cast<int>(receiveBuffer_.size()), 0,
                             reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (n == SOCKET_ERROR) {
        // A datagram too large for the buffer is one POSIX cuts short and the frame check
        // drops, so it is no news either.
        const int err = ::WSAGetLastError();
        if (err != WSAEWOULDBLOCK && err != WSAEINTR && err != WSAEMSGSIZE &&
            err != WSAECONNRESET) {
            Log("网络数据接收错误:" + platform::SystemMessage(static_cast<unsigned long>(err)));
        }
        return -1;
    }
    from = sender.sin_addr.s_addr;
    return n;
}

}  // namespace ncferry::protocol
