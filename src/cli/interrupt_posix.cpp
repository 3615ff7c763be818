/*
 * Takes SIGINT, SIGTERM and SIGHUP as data: the constructor blocks them and starts a thread that
 * polls a signalfd and passes each number to Deliver. An eventfd lets the destructor wake that
 * thread, which is joined before the descriptors close and the signals are unblocked. Temporary
 * files are made and renamed under the same mutex that Deliver holds while removing them.
 */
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
#include <thread>

#include "protocol/unique_fd.h"

namespace ncferry::cli {

struct SignalWatch::Watcher {
    void Watch(SignalWatch& watch);

    UniqueFd signalFd;
    UniqueFd wakeFd;
    std::thread thread;
};

namespace {

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

SignalWatch::SignalWatch() : watcher_(std::make_unique<Watcher>()) {
    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_->signalFd.Reset(::signalfd(-1, &set, SFD_CLOEXEC));
    watcher_->wakeFd.Reset(::eventfd(0, EFD_CLOEXEC));
    watcher_->thread = std::thread([this] { watcher_->Watch(*this); });
}

SignalWatch::~SignalWatch() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(watcher_->wakeFd.Get(), &one, sizeof one);
    if (watcher_->thread.joinable()) watcher_->thread.join();
    watcher_->signalFd.Reset();
    watcher_->wakeFd.Reset();
    // A signal that came after the work was done keeps its plain meaning for what follows.
    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int SignalWatch::MakeTemporary(std::string& pathTemplate) {
    // Held from creation to registration, so a second signal cannot end the tool while the new
    // file is missing from the set.
    std::lock_guard lock(mutex_);
    const int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    if (fd >= 0) temporaries_.insert(pathTemplate);
    return fd;
}

bool SignalWatch::CommitTemporary(const std::string& temporary, const std::string& target) {
    std::lock_guard lock(mutex_);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
    temporaries_.erase(temporary);
    return true;
}

void SignalWatch::Watcher::Watch(SignalWatch& watch) {
    pollfd fds[2] = {{signalFd.Get(), POLLIN, 0}, {wakeFd.Get(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake is looked at before the signals: one still unread then stays pending until the
        // destructor unblocks it.
        if (fds[1].revents) return;
        signalfd_siginfo info{};
        if (::read(signalFd.Get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        watch.Deliver(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace ncferry::cli
