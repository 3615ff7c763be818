// The DNC run on a thread of its own, so the window stays usable while the NC machines. Every
// change it makes to the window runs on the window's thread, and it waits for each.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "dnc/gui/window_calls.h"
#include "protocol/nc_lock.h"

namespace ncferry::app {
class TForm1;
}

namespace ncferry::dnc {

class DncWorker {
public:
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    // Made on the window's thread.
    explicit DncWorker(app::TForm1& form);
    DncWorker(const DncWorker&) = delete;
    DncWorker& operator=(const DncWorker&) = delete;
    ~DncWorker();

    // Starts a run. False when one is still under way (also one winding down after a stop),
    // or when no thread could be had for it; nothing is left running then.
    bool Start();
    // Asks the run to stop: its next block goes out as the abort block.
    void RequestStop() { stop_.store(true); }
    void ClearStop() { stop_.store(false); }
    bool StopRequested() const { return stop_.load(); }
    bool Running() const { return running_.load(); }
    // Ends a run for good, as the window closes: stops it with the normal settings and serves
    // the worker's window calls until it has ended. When that takes longer than the normal
    // settings allow, `closeAnyway` is asked (again after each such wait): true gives up on
    // the NC, which keeps what it has; without it the run is given up at once.
    void Finish(const std::function<bool()>& closeAnyway = {});

    // The NC's lock, taken on the window's thread before Start and let go at the run's end.
    protocol::NcLock& Lock() { return lock_; }

    // How threads are made; tests put in one that fails.
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }

private:
    void Run();
    // Runs `fn` on the window's thread and waits for it.
    void OnWindow(const std::function<void()>& fn);

    app::TForm1& form_;
    WindowCalls* calls_;  // owned by the window
    ThreadStarter starter_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> abandon_{false};
    std::atomic<bool> running_{false};
    protocol::NcLock lock_;
};

}  // namespace ncferry::dnc
