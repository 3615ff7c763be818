/*
 * Turns SIGINT and SIGTERM into a readable descriptor, so that a single poll watches for a stop,
 * for datagrams and for serial input. Open must succeed before Wait, which polls the descriptor
 * Open stores. Wait only reports what is ready and leaves the reading to its caller. The signal is
 * not consumed either, so later waits report the stop again.
 */
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "protocol/unique_fd.h"
#include "sim/server/link_wait.h"

namespace ncferry::sim {

struct LinkWait::Waitables {
    UniqueFd signals;  // the stop signals' descriptor
};

LinkWait::LinkWait() : waitables_(std::make_unique<Waitables>()) {}

LinkWait::~LinkWait() = default;

bool LinkWait::Open(std::string& error) {
    // The signals arrive through a descriptor the wait polls.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking is what keeps the default action from ending the program and leaves the signals
    // pending for the descriptor.
    if (::sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        error = std::string("sigprocmask: ") + std::strerror(errno);
        return false;
    }
    UniqueFd& signals = waitables_->signals;
    signals.Reset(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals.Valid()) {
        error = std::string("signalfd: ") + std::strerror(errno);
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool LinkWait::Wait(const UdpEndpoint* udp, SerialEndpoint* serial, int timeoutMs,
                    LinkEvents& events, std::string& error) {
    events = {};
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    fds[count++] = {waitables_->signals.Get(), POLLIN, 0};
    // An absent link takes no slot: with serial alone, serialAt is 1 and count ends at 2. The
    // placeholder 0 is never used as an index, thanks to the null checks.
    const nfds_t udpAt = udp != nullptr ? count++ : 0;
    if (udp != nullptr) fds[udpAt] = {static_cast<int>(udp->Handle()), POLLIN, 0};
    const nfds_t serialAt = serial != nullptr ? count++ : 0;
    if (serial != nullptr) fds[serialAt] = {static_cast<int>(serial->WaitHandle()), POLLIN, 0};

    const int ready = ::poll(fds.data(), count, timeoutMs);
    // An interrupted poll passes as a wait without events.
    if (ready < 0 && errno != EINTR) {
        error = std::string("poll: ") + std::strerror(errno);
        return false;
    }
    if (ready > 0) {
        events.stop = (fds[0].revents & POLLIN) != 0;
        events.udp = udp != nullptr && (fds[udpAt].revents & POLLIN) != 0;
        events.serial = serial != nullptr && fds[serialAt].revents != 0;
        events.serialHungUp =
            serial != nullptr && (fds[serialAt].revents & (POLLHUP | POLLERR)) != 0;
    }
    return true;
}

}  // namespace ncferry::sim
