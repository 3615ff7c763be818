/*
 * Builds the test datagram and its log line, and checks the test client's state before handing
 * over to the system's socket calls. Open must succeed before Send or Receive, which otherwise
 * fail at once. The error text is that of the last failure; a later success does not clear it.
 */
#include "dnc/diagnostics.h"

#include "protocol/ipv4_text.h"
#include "protocol/network_startup.h"

namespace ncferry::dnc {

std::array<std::uint8_t, kTestDatagramSize> TestDatagram(std::uint8_t frameNumber) {
    std::array<std::uint8_t, kTestDatagramSize> d{};
    d[0] = frameNumber;
    for (std::size_t i = 1; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
    return d;
}

// A time-out (0), a failure (-1) and an empty datagram (0 bytes) all give the no-reply line.
std::string TestReceiveLine(long received, std::uint8_t frameNumber) {
    if (received > 0) {
        return "接收数据:" + std::to_string(received) + " byte" + " 帧号:" +
               std::to_string(frameNumber);
    }
    return "未接收到返回 发送帧号:" + std::to_string(frameNumber);
}

namespace {

constexpr const char* kNotOpen = "test client is not open";

}  // namespace

bool TestDatagramClient::Open(const std::string& host, std::uint16_t port) {
    // Dropped first, so a failed reopen leaves the client closed instead of still holding the
    // former socket.
    socket_.Reset();
    peerAddress_ = 0;
    peerPort_ = port;
    if (!platform::StartNetworking()) {
        error_ = "the network (Winsock) cannot be used";
        return false;
    }
    if (!protocol::ParseIpv4Address(host, peerAddress_)) {
        error_ = "invalid test peer address: " + host;
        return false;
    }
    socket_ = OpenSocket(error_);
    return socket_.Valid();
}

bool TestDatagramClient::Send(std::span<const std::uint8_t> datagram) {
    if (!socket_.Valid()) {
        error_ = kNotOpen;
        return false;
    }
    return SendTo(socket_.Get(), peerAddress_, peerPort_, datagram, error_);
}

long TestDatagramClient::Receive(int timeoutMs) {
    if (!socket_.Valid()) {
        error_ = kNotOpen;
        return -1;
    }
    const int ready = WaitReadable(socket_.Get(), timeoutMs, error_);
    if (ready <= 0) return ready;
    return ReceiveOne(socket_.Get(), buffer_, error_);
}

}  // namespace ncferry::dnc
