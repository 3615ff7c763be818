// The in-memory backend: forms and controls whose peers keep their state in memory, an event
// loop on a virtual clock, and wake-ups from other threads. Tests of the layer and of the
// forms run on it without a display; the same tests run on the real backends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"
#include "ui/types.h"

namespace ncferry::ui::fake {

class FakeMenuPeer;
class FakePlatform;
class FakeTimerPeer;
class FakeWake;

class FakeToolkit final : public Toolkit {
  public:
    FakeToolkit();
    ~FakeToolkit() override;

    std::unique_ptr<FormPeer> CreateFormPeer(Form& form, bool dialog) override;
    std::unique_ptr<ControlPeer> CreatePeer(Control& control) override;
    std::unique_ptr<PopupMenuPeer> CreateMenuPeer(PopupMenu& menu) override;
    std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) override;
    std::unique_ptr<WakePeer> CreateWake(std::function<void()> onWake) override;

    void Defer(std::function<void()> fn, int ms = 0) override;
    // Runs until Quit; -1 when the loop had nothing to do and no wake came for `kStuck`.
    int Run() override;
    void Quit(int code) override;
    Platform& RealPlatform() override;
    FakePlatform& Modal() { return *platform_; }

    // The loop, a turn at a time. RunOnce runs the wakes and the work due now (work deferred
    // meanwhile waits for the next turn); true when anything ran.
    bool RunOnce();
    // The virtual clock, in milliseconds from the toolkit's start.
    std::int64_t Now() const { return now_; }
    std::optional<std::int64_t> NextDue() const;
    // Moves the clock on by `ms`, running the work that falls due on the way, in time order.
    void Advance(std::int64_t ms);
    // A turn of a loop that must get on: the work due now; else the clock on to the next due
    // work; else a real wait of up to `wait` for another thread's wake. False when nothing ran.
    bool Step(std::chrono::milliseconds wait);
    // Real time: waits for a wake from another thread.
    bool WaitForWake(std::chrono::milliseconds wait);

    static constexpr std::chrono::milliseconds kStuck{30000};

    // What a person's input finds: the control with the keyboard, the form last shown or
    // activated, the popup menu open now.
    Control* FocusedControl() const { return focus_; }
    void SetFocus(Control* control) { focus_ = control; }
    Form* ActiveForm() const { return active_; }
    void SetActive(Form* form) { active_ = form; }
    FakeMenuPeer* OpenMenu() const { return openMenu_; }
    void SetOpenMenu(FakeMenuPeer* menu) { openMenu_ = menu; }

    // The deterministic size of a text in a face: each character half the pixel size wide
    // (twice that past ASCII), the pixel size and 4 high.
    static Size TextSize(std::string_view text, const Font& font);

    // For the peers.
    void StartTimer(FakeTimerPeer* timer, int intervalMs);
    void StopTimer(FakeTimerPeer* timer);
    void Woken(FakeWake* wake);
    void Forget(FakeWake* wake);
    void Forget(const Control* control);
    void Forget(const Form* form);
    void Forget(const FakeMenuPeer* menu);

  private:
    struct Work {
        std::int64_t due = 0;
        std::uint64_t seq = 0;
        std::function<void()> fn;
        FakeTimerPeer* timer = nullptr;
        int intervalMs = 0;
    };
    bool DrainWakes();
    void RunWork(std::uint64_t seq);

    std::unique_ptr<FakePlatform> platform_;
    std::int64_t now_ = 0;
    std::uint64_t seq_ = 0;
    std::vector<Work> work_;
    bool quit_ = false;
    int exitCode_ = 0;

    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    std::vector<FakeWake*> wakes_;  // under wakeMutex_, with their flags
    bool anyWoken_ = false;

    Control* focus_ = nullptr;
    Form* active_ = nullptr;
    FakeMenuPeer* openMenu_ = nullptr;
};

}  // namespace ncferry::ui::fake
