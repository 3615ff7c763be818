// Protocol benchmark: exchanges per second over loopback UDP beside a raw datagram ping-pong of
// the same sizes, and the CPU share of a silent serial wait in byte mode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "bench_support.h"
#include "protocol/engine.h"
#include "protocol/link.h"

using namespace ncferry::protocol;
using ncferry::bench::BoundSocket;
using ncferry::bench::Clock;
using ncferry::bench::RawSeconds;

namespace {

constexpr int kBodySize = 250;
constexpr double kSeconds = 0.5;  // one round
constexpr int kRounds = 5;

// Sends every datagram straight back: a valid normal reply to any request.
struct EchoPeer {
    sockaddr_in self{};
    int fd = BoundSocket(self);
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
        std::array<std::uint8_t, 2048> buf{};
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) ::sendto(fd, buf.data(), static_cast<std::size_t>(n), 0,
                                reinterpret_cast<sockaddr*>(&from), len);
        }
    }};
    ~EchoPeer() {
        stop = true;
        thread.join();
        ::close(fd);
    }
};

double EngineRate(std::uint16_t port) {
    SerialLink serial;
    UdpLink udp;
    Link link(serial, udp);
    TransactionEngine engine;
    engine.SetLinkSettings(1, 0, 5);
    link.BindTo(engine);
    link.SetMode(LinkMode::Net);
    udp.SetPort(port);
    udp.UdpSetup("127.0.0.1");
    std::array<std::uint8_t, kMaxBodyLength> body{};
    long count = 0;
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < kSeconds) {
        std::uint16_t length = kBodySize;
        if (engine.DataExchange(1, length, body) != 0) std::fprintf(stderr, "exchange failed\n");
        ++count;
    }
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One exchange in byte mode that waits 600 ms on a silent pseudo-terminal.
void SilentSerialWait(double& wallMs, double& cpuMs) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    ::openpty(&master, &slave, name, &raw, nullptr);
    SerialLink serial;
    UdpLink udp;
    Link link(serial, udp);
    TransactionEngine engine;
    engine.SetLinkSettings(1, 600, 0);
    link.BindTo(engine);
    serial.Paths().Map(1, name);
    serial.SerialSetup(1, kDefaultBaudIndex);
    serial.SerialOpen();
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    const double cpu0 = CpuMs();
    const auto start = Clock::now();
    engine.CommandExchange(1, length, body);
    wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cpuMs = CpuMs() - cpu0;
    ::close(master);
    ::close(slave);
}

}  // namespace

int main() {
    EchoPeer peer;
    // The machine is shared: engine and raw rounds alternate, and each figure is the best.
    double engine = 0;
    double raw = 0;
    for (int round = 0; round < kRounds; ++round) {
        engine = std::max(engine, EngineRate(ntohs(peer.self.sin_port)));
        // The same sizes both ways: a 250-byte body behind the header, ID, function, length.
        const long trips = static_cast<long>(engine * kSeconds);
        raw = std::max(raw, trips / RawSeconds(6 + 4 + kBodySize, 6 + 4 + kBodySize, trips));
    }
    std::printf("UDP DataExchange, %d-byte body, loopback: %.0f exchanges/s\n", kBodySize, engine);
    std::printf("raw datagram ping-pong, same sizes:      %.0f round trips/s\n", raw);
    std::printf("ratio engine/raw: %.2f (target >= 0.80)\n", engine / raw);

    double wall = 0;
    double cpu = 1e9;
    for (int round = 0; round < 3; ++round) {
        double w = 0;
        double c = 0;
        SilentSerialWait(w, c);
        if (c < cpu) {
            cpu = c;
            wall = w;
        }
    }
    std::printf("silent serial wait: %.0f ms wall, %.1f ms CPU: %.2f %% of one core (target <= 2 %%)\n",
                wall, cpu, 100.0 * cpu / wall);
    return 0;
}
