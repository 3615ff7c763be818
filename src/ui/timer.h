// A timer on the window's thread: its handler runs from the event loop, never inside another
// handler.
#pragma once

#include <functional>
#include <memory>

namespace ncferry::ui {

class TimerPeer {
  public:
    virtual ~TimerPeer() = default;
    virtual void Start(int intervalMs, bool singleShot) = 0;
    virtual void Stop() = 0;
};

class Toolkit;

class Timer {
  public:
    explicit Timer(Toolkit& toolkit);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Interval() const { return intervalMs_; }
    void SetInterval(int ms) { intervalMs_ = ms; }
    bool SingleShot() const { return singleShot_; }
    void SetSingleShot(bool singleShot) { singleShot_ = singleShot; }
    bool Active() const { return active_; }
    // (Re)starts the interval from now.
    void Start();
    void Stop();

    std::function<void()> OnTimer;
    // From the backend: the interval passed.
    void Elapsed();

  private:
    std::unique_ptr<TimerPeer> peer_;
    int intervalMs_ = 1000;
    bool singleShot_ = false;
    bool active_ = false;
};

}  // namespace ncferry::ui
