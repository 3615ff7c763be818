// The DNC run on a thread of its own, so the window stays usable while the NC machines. Every
// change it makes to the window runs on the window's thread, and it waits for each.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "dnc/gui/window_calls.h"

namespace ncferry::app {
class TForm1;
}

namespace ncferry::dnc {

class DncWorker {
public:
    // Made on the window's thread.
    explicit DncWorker(app::TForm1& form);
    DncWorker(const DncWorker&) = delete;
    DncWorker& operator=(const DncWorker&) = delete;
    ~DncWorker();

    // Starts a run unless one is still under way (also one winding down after a stop).
    bool Start();
    // Asks the run to stop: its next block goes out as the abort block.
    void RequestStop() { stop_.store(true); }
    void ClearStop() { stop_.store(false); }
    bool StopRequested() const { return stop_.load(); }
    bool Running() const { return running_.load(); }
    // Ends a run for good, as the window closes: stops it and lets the window handle the
    // worker's requests until it has ended.
    void Finish();

private:
    void Run();
    // Runs `fn` on the window's thread and waits for it.
    void OnWindow(const std::function<void()>& fn);

    app::TForm1& form_;
    WindowCalls* calls_;  // owned by the window
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
};

}  // namespace ncferry::dnc
