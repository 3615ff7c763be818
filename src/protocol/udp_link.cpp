#include "protocol/udp_link.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/codec.h"

namespace ncferry::protocol {

namespace {
constexpr std::uint8_t kNoDataByte = 0xFF;
constexpr std::size_t kHeaderSize = 6;
// The largest datagram whose frame still fits the engine's 2048-character reply buffer:
// ":" + 2 per byte past the header + LRC pair + CR LF.
constexpr std::size_t kLargestUsableDatagram = kHeaderSize + (kReplyFrameCapacity - 5) / 2;
constexpr std::size_t kRefusedDatagram = 2048;
}  // namespace

UdpLink::~UdpLink() {
    if (socket_ >= 0) ::close(socket_);
}

void UdpLink::UdpSetup(const std::string& ipText) {
    // Each start-up makes a new socket; the old one is released rather than leaked.
    if (socket_ >= 0) ::close(socket_);
    targetPort_ = htons(port_);
    UdpSetTarget(ipText);
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0) {
        timeval tv{0, kUdpReceiveTimeoutMs * 1000};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
}

void UdpLink::UdpSetTarget(const std::string& ipText) {
    in_addr address{};
    // A text that does not convert leaves the broadcast address, which an unprivileged socket
    // may not send to: the send fails and is logged, as on a refused address.
    if (::inet_pton(AF_INET, ipText.c_str(), &address) != 1) address.s_addr = INADDR_NONE;
    targetAddress_.store(address.s_addr);
}

sockaddr_in UdpLink::Target() const {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = targetPort_;
    target.sin_addr.s_addr = targetAddress_.load();
    return target;
}

void UdpLink::Log(const std::string& line) const {
    if (log_) log_(line);
}

void UdpLink::DiscardQueued() {
    // A reply that came after its attempt gave up must not pass for the next one's.
    for (int i = 0; i < 4096; ++i) {
        if (::recv(socket_, receiveBuffer_.data(), receiveBuffer_.size(), MSG_DONTWAIT) < 0) break;
    }
}

void UdpLink::Send(const char* frame) {
    sendBuffer_[0] = sendBuffer_[1] = sendBuffer_[2] = sendBuffer_[3] = 0;
    std::uint16_t cursor = 1;
    std::size_t count = 0;
    while (frame[cursor + 2] != kCr && frame[cursor + 3] != kLf && frame[cursor] != 0 &&
           kHeaderSize + count < sendBuffer_.size()) {
        DecodeHexByte(sendBuffer_[kHeaderSize + count], frame, cursor);
        ++count;
    }
    sendBuffer_[4] = static_cast<std::uint8_t>(count >> 8);
    sendBuffer_[5] = static_cast<std::uint8_t>(count & 0xFF);

    ssize_t sent = -1;
    if (socket_ >= 0) {
        DiscardQueued();
        const sockaddr_in target = Target();
        sent = ::sendto(socket_, sendBuffer_.data(), kHeaderSize + count, 0,
                        reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    if (sent < 0) Log("网络数据发送错误:" + std::to_string(-1));
}

std::uint8_t UdpLink::Receive(char* frame, std::int32_t& length) {
    if (socket_ < 0) return kNoDataByte;
    socklen_t senderSize = sizeof sender_;
    const ssize_t n = ::recvfrom(socket_, receiveBuffer_.data(), receiveBuffer_.size(), 0,
                                 reinterpret_cast<sockaddr*>(&sender_), &senderSize);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Log(std::string("网络数据接收错误:") + std::strerror(errno));
        }
        return kNoDataByte;
    }
    if (sender_.sin_addr.s_addr != targetAddress_.load()) return kNoDataByte;
    return DatagramToFrame(receiveBuffer_.data(), static_cast<std::size_t>(n), frame, length);
}

std::uint8_t DatagramToFrame(const std::uint8_t* datagram, std::size_t size, char* frame,
                             std::int32_t& length) {
    if (size == 0 || size >= kRefusedDatagram) return kNoDataByte;
    // Too long to become a frame in the reply buffer: dropped like an oversized datagram.
    if (size > kLargestUsableDatagram) return kNoDataByte;

    std::uint16_t cursor = 0;
    frame[cursor++] = kFrameStart;
    const std::uint8_t* content = datagram + kHeaderSize;
    const std::size_t contentSize = size > kHeaderSize ? size - kHeaderSize : 0;
    for (std::size_t i = 0; i < contentSize; ++i) EncodeHexByte(content[i], frame, cursor);
    EncodeHexByte(BinaryLrc(content, contentSize), frame, cursor);
    frame[cursor++] = kCr;
    frame[cursor++] = kLf;
    length = cursor;
    return 0;
}

}  // namespace ncferry::protocol
