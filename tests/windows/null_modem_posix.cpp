// A null-modem cable between two pseudo-terminals, for the Wine checks: one end's terminal is
// a COM port of the Windows simulator, the other the Linux tool's serial port. Prints the two
// terminals' paths and "ready", then carries bytes both ways until it is stopped.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Writes all of `n` bytes to a raw non-blocking end, waiting for room as it must.
bool WriteAll(int fd, const char* data, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, static_cast<std::size_t>(n));
        if (w > 0) {
            data += w;
            n -= w;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return true;
}

}  // namespace

int main() {
    int master[2] = {-1, -1};
    int terminal[2] = {-1, -1};  // held open, so neither end hangs up while its user reopens
    char name[2][128] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    for (int i = 0; i < 2; ++i) {
        if (::openpty(&master[i], &terminal[i], name[i], &raw, nullptr) != 0) {
            std::perror("null_modem: openpty");
            return 1;
        }
    }
    std::printf("%s\n%s\nready\n", name[0], name[1]);
    std::fflush(stdout);
    char buffer[4096];
    for (;;) {
        pollfd ends[2] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}};
        if (::poll(ends, 2, -1) < 0 && errno != EINTR) return 1;
        for (int i = 0; i < 2; ++i) {
            if (!(ends[i].revents & POLLIN)) continue;
            const ssize_t n = ::read(master[i], buffer, sizeof buffer);
            if (n > 0 && !WriteAll(master[1 - i], buffer, n)) return 1;
        }
    }
}
