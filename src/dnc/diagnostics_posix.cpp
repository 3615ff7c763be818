/*
 * Reads the boot-time clock and makes the test client's socket calls on POSIX. The socket stays
 * unconnected, so each send names its peer; a receive is a poll with a time-out, then one recv. On
 * failure `why` gets the errno text, on success it is left alone.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "dnc/diagnostics.h"

namespace ncferry::dnc {

std::uint32_t MillisecondClock() {
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    // Summed in 64 bits, then cut: 4294967 s and 296 ms make 2^32 ms, which returns as 0.
    const auto ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

UniqueSocket TestDatagramClient::OpenSocket(std::string& why) {
    UniqueSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.Valid()) why = std::strerror(errno);
    return s;
}

bool TestDatagramClient::SendTo(std::intptr_t socket, std::uint32_t address, std::uint16_t port,
                                std::span<const std::uint8_t> datagram, std::string& why) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // Already in network byte order, unlike the port.
    peer.sin_addr.s_addr = address;
    const auto* to = reinterpret_cast<const sockaddr*>(&peer);
    if (::sendto(static_cast<int>(socket), datagram.data(), datagram.size(), 0, to, sizeof peer) >=
        0)
        return true;
    why = std::strerror(errno);
    return false;
}

int TestDatagramClient::WaitReadable(std::intptr_t socket, int timeoutMs, std::string& why) {
    pollfd p{static_cast<int>(socket), POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) why = std::strerror(errno);
    // With one descriptor r is 0 or 1; a pending socket error also gives 1, and the recv then
    // reports it.
    return r < 0 ? -1 : r;
}

long TestDatagramClient::ReceiveOne(std::intptr_t socket, std::span<std::uint8_t> buffer,
                                    std::string& why) {
    const ssize_t n = ::recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
    if (n < 0) why = std::strerror(errno);
    return static_cast<long>(n);
}

}  // namespace ncferry::dnc
