// A pseudo-terminal pair for link tests: the link opens the terminal side by its path, the
// test plays the NC on the controlling side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace ncferry::testing {

struct PtyPair {
    int master = -1;
    int slave = -1;  // kept open so the line stays up while the link reopens it
    std::string path;

    PtyPair() {
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) == 0) path = name;
    }
    ~PtyPair() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    void Write(const std::string& s) const {
        [[maybe_unused]] auto n = ::write(master, s.data(), s.size());
    }
    // Everything that arrives within `ms` of quiet.
    std::string ReadFor(int ms) const {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Reads up to and including the first LF, waiting at most `ms`.
    std::string ReadLine(int ms) const {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char c;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            if (::read(master, &c, 1) != 1) break;
            out += c;
            if (c == '\n') break;
        }
        return out;
    }
};

}  // namespace ncferry::testing
