#include "protocol/udp_link.h"

#include <algorithm>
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

UdpLink::~UdpLink() = default;

void UdpLink::UdpSetup(const std::string& ipText) {
    // Each start-up makes a new socket; the old one is released rather than leaked.
    socket_.Reset();
    targetPort_ = port_;
    UdpSetTarget(ipText);
    socket_ = OpenSocket();
}

bool UdpLink::Renew() {
    // Made while the old socket still holds its port, so the ports differ.
    UniqueSocket fresh = OpenSocket();
    if (!fresh.Valid()) return false;
    socket_ = std::move(fresh);
    return true;
}

void UdpLink::Log(const std::string& line) const {
    if (log_) log_(line);
}

void UdpLink::Send(const char* frame) {
    sendBuffer_[0] = sendBuffer_[1] = sendBuffer_[2] = sendBuffer_[3] = 0;
    std::uint8_t* out = sendBuffer_.data() + kHeaderSize;
    const std::size_t room = sendBuffer_.size() - kHeaderSize;
    // The walk stops at the first pair whose character, or the one two or three places after
    // it, is a NUL, CR or LF. Pairs that end three places or more before the first of those
    // characters cannot stop it, so they are decoded in one run; the walk checks the rest.
    const std::size_t special = 1 + std::strcspn(frame + 1, "\r\n");
    const std::size_t clear = std::min(special >= 5 ? (special - 5) / 2 + 1 : 0, room);
    DecodeHexBytes(frame + 1, clear, out);
    auto cursor = static_cast<std::uint16_t>(1 + 2 * clear);
    std::size_t count = clear;
    while (frame[cursor + 2] != kCr && frame[cursor + 3] != kLf && frame[cursor] != 0 &&
           count < room) {
        DecodeHexByte(out[count], frame, cursor);
        ++count;
    }
    SendContent(count);
}

void UdpLink::SendBytes(std::uint8_t deviceId, std::uint8_t function,
                        std::span<const std::uint8_t> body) {
    // What the walk over the frame decodes: device ID, function, body length, body.
    const std::size_t size = std::min(body.size(), sendBuffer_.size() - kHeaderSize - 4);
    sendBuffer_[0] = sendBuffer_[1] = sendBuffer_[2] = sendBuffer_[3] = 0;
    sendBuffer_[6] = deviceId;
    sendBuffer_[7] = function;
    sendBuffer_[8] = static_cast<std::uint8_t>(body.size() >> 8);
    sendBuffer_[9] = static_cast<std::uint8_t>(body.size() & 0xFF);
    if (size > 0) std::memcpy(sendBuffer_.data() + kHeaderSize + 4, body.data(), size);
    SendContent(4 + size);
}

void UdpLink::SendContent(std::size_t count) {
    sendBuffer_[4] = static_cast<std::uint8_t>(count >> 8);
    sendBuffer_[5] = static_cast<std::uint8_t>(count & 0xFF);
    const bool sent = socket_.Valid() && SendDatagram(kHeaderSize + count);
    if (!sent) Log("网络数据发送错误:" + std::to_string(-1));
}

std::uint8_t UdpLink::Receive(char* frame, std::int32_t& length) {
    if (!socket_.Valid()) return kNoDataByte;
    std::uint32_t sender = 0;
    const long n = ReceiveDatagram(sender);
    if (n < 0) return kNoDataByte;
    if (sender != targetAddress_.load()) return kNoDataByte;
    return DatagramToFrame(receiveBuffer_.data(), static_cast<std::size_t>(n), frame, length);
}

std::uint8_t DatagramToFrame(const std::uint8_t* datagram, std::size_t size, char* frame,
                             std::int32_t& length) {
    if (size == 0 || size >= kRefusedDatagram) return kNoDataByte;
    // Too long to become a frame in the reply buffer: dropped like an oversized datagram.
    if (size > kLargestUsableDatagram) return kNoDataByte;

    frame[0] = kFrameStart;
    const std::uint8_t* content = datagram + kHeaderSize;
    const std::size_t contentSize = size > kHeaderSize ? size - kHeaderSize : 0;
    EncodeHexBytes(content, contentSize, frame + 1);
    auto cursor = static_cast<std::uint16_t>(1 + 2 * contentSize);
    EncodeHexByte(BinaryLrc(content, contentSize), frame, cursor);
    frame[cursor++] = kCr;
    frame[cursor++] = kLf;
    length = cursor;
    return 0;
}

}  // namespace ncferry::protocol
