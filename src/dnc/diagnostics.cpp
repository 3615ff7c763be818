#include "dnc/diagnostics.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace ncferry::dnc {

std::array<std::uint8_t, kTestDatagramSize> TestDatagram(std::uint8_t frameNumber) {
    std::array<std::uint8_t, kTestDatagramSize> d{};
    d[0] = frameNumber;
    for (std::size_t i = 1; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
    return d;
}

std::string TestReceiveLine(long received, std::uint8_t frameNumber) {
    if (received > 0) {
        return "接收数据:" + std::to_string(received) + " byte" + " 帧号:" +
               std::to_string(frameNumber);
    }
    return "未接收到返回 发送帧号:" + std::to_string(frameNumber);
}

std::uint32_t MillisecondClock() {
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    const auto ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

TestDatagramClient::~TestDatagramClient() {
    if (socket_ >= 0) ::close(socket_);
}

bool TestDatagramClient::Open(const std::string& host, std::uint16_t port) {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    peer_ = {};
    peer_.sin_family = AF_INET;
    peer_.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &peer_.sin_addr) != 1) {
        error_ = "invalid test peer address: " + host;
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool TestDatagramClient::Send(std::span<const std::uint8_t> datagram) {
    if (socket_ < 0) {
        error_ = "test client is not open";
        return false;
    }
    if (::sendto(socket_, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_) < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

long TestDatagramClient::Receive(int timeoutMs) {
    if (socket_ < 0) {
        error_ = "test client is not open";
        return -1;
    }
    pollfd p{socket_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r == 0) return 0;
    if (r < 0) {
        error_ = std::strerror(errno);
        return -1;
    }
    const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    if (n < 0) {
        error_ = std::strerror(errno);
        return -1;
    }
    return static_cast<long>(n);
}

}  // namespace ncferry::dnc
