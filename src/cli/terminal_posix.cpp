#include "cli/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "protocol/unique_fd.h"

namespace ncferry::cli {

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
}

void WriteAllOrGiveUp(int fd, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

bool ConfirmOnTerminal(const std::string& question, const std::function<bool()>& cancelled) {
    const UniqueFd terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!terminal.Valid()) return false;
    const int tty = terminal.Get();
    [[maybe_unused]] const ssize_t w = ::write(tty, question.data(), question.size());
    // The signals are taken by a thread of their own, so nothing interrupts the read: it waits
    // in short spans and looks for a stop between them.
    pollfd p{tty, POLLIN, 0};
    while (::poll(&p, 1, 100) == 0 || (p.revents & POLLIN) == 0) {
        if ((cancelled && cancelled()) || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            [[maybe_unused]] const ssize_t nl = ::write(tty, "\n", 1);
            return false;
        }
    }
    char answer[16] = {};
    const ssize_t n = ::read(tty, answer, sizeof answer - 1);
    return n > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace ncferry::cli
