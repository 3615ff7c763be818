#include "cli/interrupt.h"

#include <csignal>
#include <cstdlib>

#include "cli/local_files.h"
#include "cli/terminal.h"

namespace ncferry::cli {

void SignalWatch::OnFirst(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    onFirst_ = std::move(action);
}

void SignalWatch::ForgetTemporary(const std::string& path) {
    std::lock_guard lock(mutex_);
    temporaries_.erase(path);
}

std::string SignalWatch::StopHint() const {
    switch (arriving_.load()) {
        case SIGINT:
            return "press Ctrl-C again to end at once";
        case SIGTERM:
            return "on SIGTERM; a second SIGTERM or Ctrl-C ends at once";
        default:
            return "on a signal; a second signal or Ctrl-C ends at once";
    }
}

void SignalWatch::Deliver(int number) {
    if (signal_.load() == 0) {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            action = onFirst_;
        }
        // The action first: whoever sees the stop may undo what it did (a transfer gives
        // its abort block back some retries), and must find it done.
        arriving_.store(number);
        if (action) action();
        signal_.store(number);
        return;
    }
    // The second: no more waiting on the NC.
    std::lock_guard lock(mutex_);
    for (const std::string& path : temporaries_) RemoveLocalFile(path);
    WriteAllOrGiveUp(kStderrFd, "ncferry: interrupted again: ending at once\n");
    std::_Exit(128 + number);
}

}  // namespace ncferry::cli
