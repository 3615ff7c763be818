// The UDP link's socket on POSIX: a blocking socket with a receive time-out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/udp_link.h"

namespace ncferry::protocol {

UniqueSocket UdpLink::OpenSocket() {
    UniqueSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) return socket;
    const int fd = static_cast<int>(socket.Get());
    // The whole time-out sits in the microsecond field, which must stay below 1,000,000, so the
    // constant has to be under 1000 ms; 250 would give 250000.
    timeval tv{0, kUdpReceiveTimeoutMs * 1000};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The local port is left zero, so bind() picks a free one. On failure the early return lets
    // `socket` close the descriptor.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return UniqueSocket();
    }
    return socket;
}

void UdpLink::UdpSetTarget(const std::string& ipText) {
    in_addr address{};
    // A text that does not convert leaves the broadcast address, which an unprivileged socket
    // may not send to: the send fails and is logged, as on a refused address.
    if (::inet_pton(AF_INET, ipText.c_str(), &address) != 1) address.s_addr = kNoAddress;
    // Kept in network byte order, as SendDatagram copies it into the address unconverted.
    targetAddress_.store(address.s_addr);
}

void UdpLink::DiscardQueued() {
    // The bound keeps a steady sender from holding the loop for ever.
    for (int i = 0; i < 4096; ++i) {
        // MSG_DONTWAIT overrides the receive time-out, so an empty queue ends the loop at once. An
        // empty datagram returns 0 and is dropped like the others. This overwrites receiveBuffer_.
        if (::recv(static_cast<int>(socket_.Get()), receiveBuffer_.data(), receiveBuffer_.size(),
                   MSG_DONTWAIT) < 0) {
            break;
        }
    }
}

bool UdpLink::SendDatagram(std::size_t size) {
    // Done before sending, so that a late answer to an earlier request is not taken for the answer
    // to this one.
    DiscardQueued();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(targetPort_);
    target.sin_addr.s_addr = targetAddress_.load();
    return ::sendto(static_cast<int>(socket_.Get()), sendBuffer_.data(), size, 0,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target) >= 0;
}

long UdpLink::ReceiveDatagram(std::uint32_t& from) {
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t n = ::recvfrom(static_cast<int>(socket_.Get()), receiveBuffer_.data(),
                                 receiveBuffer_.size(), 0, reinterpret_cast<sockaddr*>(&sender),
                                 &senderSize);
    if (n < 0) {
        // An expired time-out or a signal is an ordinary miss and stays out of the log; the caller
        // gets -1 either way.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Log(std::string("网络数据接收错误:") + std::strerror(errno));
        }
        return -1;
    }
    from = sender.sin_addr.s_addr;
    return static_cast<long>(n);
}

}  // namespace ncferry::protocol
