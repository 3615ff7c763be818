#include "cli/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ncferry::cli {

namespace {

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void Say(const char* text) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}

}  // namespace

SignalWatch::SignalWatch() {
    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(signalFd_);
    ::close(wakeFd_);
    // A signal that came after the work was done keeps its plain meaning for what follows.
    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void SignalWatch::OnFirst(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    onFirst_ = std::move(action);
}

int SignalWatch::MakeTemporary(std::string& pathTemplate) {
    std::lock_guard lock(mutex_);
    const int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    if (fd >= 0) temporaries_.insert(pathTemplate);
    return fd;
}

void SignalWatch::ForgetTemporary(const std::string& path) {
    std::lock_guard lock(mutex_);
    temporaries_.erase(path);
}

bool SignalWatch::CommitTemporary(const std::string& temporary, const std::string& target) {
    std::lock_guard lock(mutex_);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
    temporaries_.erase(temporary);
    return true;
}

void SignalWatch::Watch() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        signalfd_siginfo info{};
        if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        const int number = static_cast<int>(info.ssi_signo);
        if (signal_.load() == 0) {
            std::function<void()> action;
            {
                std::lock_guard lock(mutex_);
                action = onFirst_;
            }
            // The action first: whoever sees the stop may undo what it did (a transfer gives
            // its abort block back some retries), and must find it done.
            if (action) action();
            signal_.store(number);
            continue;
        }
        // The second: no more waiting on the NC.
        std::lock_guard lock(mutex_);
        for (const std::string& path : temporaries_) ::unlink(path.c_str());
        Say("ncferry: interrupted again: ending at once\n");
        ::_exit(128 + number);
    }
}

}  // namespace ncferry::cli
