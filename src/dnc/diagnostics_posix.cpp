/*
 * Exchanges test datagrams over one IPv4 UDP socket and reads the boot clock. Open converts the
 * address and makes the socket; Send and Receive need both and fail with a message before that.
 * The socket is not connected, so Send names the peer on each call.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "dnc/diagnostics.h"

namespace ncferry::dnc {

std::uint32_t MillisecondClock() {
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    const auto ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: the count goes back to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

TestDatagramClient::~TestDatagramClient() {
    if (socket_ >= 0) ::close(static_cast<int>(socket_));
}

bool TestDatagramClient::Open(const std::string& host, std::uint16_t port) {
    if (socket_ >= 0) ::close(static_cast<int>(socket_));
    // Cleared at once, so that a bad address below does not leave a closed descriptor for the
    // destructor to close again.
    socket_ = -1;
    in_addr address{};
    peerAddress_ = 0;
    peerPort_ = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        error_ = "invalid test peer address: " + host;
        return false;
    }
    peerAddress_ = address.s_addr;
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
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = peerPort_;
    peer.sin_addr.s_addr = peerAddress_;
    if (::sendto(static_cast<int>(socket_), datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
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
    pollfd p{static_cast<int>(socket_), POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // The time-out. An empty datagram gives 0 as well, through recv below.
    if (r == 0) return 0;
    if (r < 0) {
        error_ = std::strerror(errno);
        return -1;
    }
    // A datagram longer than the buffer is cut, and the count is then the buffer's 4500.
    const ssize_t n = ::recv(static_cast<int>(socket_), buffer_.data(), buffer_.size(), 0);
    if (n < 0) {
        error_ = std::strerror(errno);
        return -1;
    }
    return static_cast<long>(n);
}

}  // namespace ncferry::dnc
