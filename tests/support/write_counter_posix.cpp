/*
 * Counts how often a named file in one folder was closed after writing: inotify queues these
 * events from construction on, and each count drains the whole queue, so events for other names
 * are dropped too.
 */
#include "support/write_counter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

namespace ncferry::testing {

WriteCounter::WriteCounter(const std::filesystem::path& dir) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE) < 0) {
        throw std::runtime_error("inotify");
    }
}

WriteCounter::~WriteCounter() {
    if (fd_ >= 0) ::close(fd_);
}

int WriteCounter::Writes(const std::string& name) {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so read on an empty queue fails with -1 and ends the
        // loop.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && name == e->name) ++count;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return count;
}

}  // namespace ncferry::testing
