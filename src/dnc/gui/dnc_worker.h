// The DNC run on a thread of its own, so the window stays usable while the NC machines. Every
// change it makes to the window runs on the window's thread. What changes with every block
// (the echo in Memo1, ProgressBar1, the progress in panel 1) is handed over in batches, at
// most every 50 ms without waiting for the window, and once more at the end; the rest goes at
// once, and the worker waits for each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "dnc/dnc_run.h"
#include "protocol/nc_lock.h"

namespace ncferry::app {
class TForm1;
}

namespace ncferry::dnc {

// How a run ended, for the window's offer of a restart.
struct DncRunEnd {
    bool restartable = false;  // stopped, failed or ended on an abnormal state
    std::string programPath;   // the operator's program
    std::int64_t line = 0;     // the line of it the NC got to
};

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
    bool Start(DncJob job = {});
    // Asks the run to stop: its next block goes out as the abort block.
    void RequestStop() { stop_.store(true); }
    void ClearStop() { stop_.store(false); }
    bool StopRequested() const { return stop_.load(); }
    bool Running() const { return running_.load(); }
    // Ends a run for good, as the window closes: stops it with the normal settings and serves
    // the worker's calls on the window's queue until it has ended. When that takes longer than
    // the normal settings allow, `closeAnyway` is asked (again after each such wait): true
    // gives up on the NC, which keeps what it has; without it the run is given up at once.
    void Finish(const std::function<bool()>& closeAnyway = {});
    // The run ends because the window closes; nothing is offered after it.
    bool Finishing() const { return finishing_; }

    // The NC's lock, taken on the window's thread before Start and let go at the run's end.
    protocol::NcLock& Lock() { return lock_; }

    // How threads are made; tests put in one that fails.
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }

private:
    void Run();
    // Runs `fn` on the window's thread and waits for it.
    void OnWindow(const std::function<void()>& fn);

    app::TForm1& form_;
    ThreadStarter starter_;
    std::thread thread_;
    DncJob job_;  // set before the thread starts, read by it
    std::atomic<bool> stop_{false};
    std::atomic<bool> abandon_{false};
    std::atomic<bool> running_{false};
    bool finishing_ = false;  // the window's thread only
    protocol::NcLock lock_;
};

}  // namespace ncferry::dnc
