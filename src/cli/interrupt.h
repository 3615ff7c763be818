// Ctrl-C, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and the console window closing)
// for the whole run of the tool. The first asks the operation under
// way to stop the way Esc does in the window (a transfer ends with the abort block, an
// exchange waiting on a silent NC gives up at its next failed attempt); a second ends the
// tool at once, removing the temporary files it registered. The signals are taken by a thread
// of their own, so what a signal does is ordinary code rather than a signal handler's (on
// Windows the system runs its console handler on such a thread anyway).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace ncferry::cli {

class SignalWatch {
  public:
    // Blocks the three signals in the calling thread (make it before any other thread, so
    // every thread inherits the mask) and starts watching.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // What the first signal does besides marking the stop; runs on the watching thread.
    void OnFirst(std::function<void()> action);

    bool Requested() const { return signal_.load() != 0; }
    // The first signal's number, 0 while none came.
    int Signal() const { return signal_.load(); }
    // 128 plus the signal's number, as a shell reports a command a signal ended.
    int ExitStatus() const { return 128 + Signal(); }
    // What the stop note says of the signal: what stopped the run and what ends the tool at
    // once ("press Ctrl-C again to end at once"). Usable in the first signal's action already.
    std::string StopHint() const;

    // A new file made of `pathTemplate` (ending in XXXXXX, as mkostemp takes it), registered
    // as a file that a second signal removes before the tool ends; its descriptor for
    // writing, or -1 with errno.
    int MakeTemporary(std::string& pathTemplate);
    // Renames a registered temporary into place and forgets it, so that a second signal
    // either removes it before the rename or finds it gone; errno is kept on failure.
    bool CommitTemporary(const std::string& temporary, const std::string& target);
    void ForgetTemporary(const std::string& path);

  private:
    // What the platform's watcher has to keep (interrupt_posix.cpp, interrupt_windows.cpp).
    struct Watcher;

    // A signal came: the first runs the action and marks the stop; a later one removes the
    // temporaries and ends the tool at once with 128 plus `number`.
    void Deliver(int number);

    std::unique_ptr<Watcher> watcher_;
    std::atomic<int> signal_{0};
    std::atomic<int> arriving_{0};  // the first signal, marked before its action runs
    std::mutex mutex_;
    std::function<void()> onFirst_;
    std::set<std::string> temporaries_;
};

}  // namespace ncferry::cli
