#include "cli/interrupt.h"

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

void SignalWatch::Deliver(int number) {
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
        return;
    }
    // The second: no more waiting on the NC.
    std::lock_guard lock(mutex_);
    for (const std::string& path : temporaries_) RemoveLocalFile(path);
    WriteAllOrGiveUp(kStderrFd, "ncferry: interrupted again: ending at once\n");
    std::_Exit(128 + number);
}

}  // namespace ncferry::cli
