/*
 * Opens a pseudo-terminal pair with the POSIX calls and keeps only the far side's descriptor,
 * through which the other methods read the line speed and collect what has arrived.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "protocol/serial_speed.h"

namespace ncferry::testing {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname");
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
}

unsigned PseudoTerminal::Speed() const {
    // The far side reads the terminal side's settings, whichever way they were set.
    return protocol::LineSpeed(master_).value_or(0);
}

std::string PseudoTerminal::Drain() {
    std::string out;
    char buffer[256];
    // The descriptor is non-blocking, so read fails at once when nothing is waiting. That ends the
    // loop, as would any other error, and what was gathered so far is returned.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace ncferry::testing
