/*
 * Makes the in-memory peers and runs the event loop that drives them, on one list of work with due
 * times on a virtual clock. Deferred functions and timer ticks share that list; a sequence number
 * names each entry and orders those due together. Wakes from other threads come in as flags under
 * a mutex, and a turn of the loop calls their functions with the mutex released. Run goes through
 * Step, which takes ready work first, then moves the clock, and waits in real time only when the
 * list is empty.
 */
#include "ui/fake/fake_toolkit.h"

#include <algorithm>
#include <utility>

#include "ui/fake/fake_peers.h"
#include "ui/fake/fake_platform.h"
#include "ui/utf8.h"

namespace ncferry::ui::fake {

FakeToolkit::FakeToolkit() : platform_(std::make_unique<FakePlatform>(*this)) {
    Admission().closeModals = [this] { platform_->CloseModals(); };
}

// Defined here because the header only forward-declares FakePlatform, and unique_ptr needs the
// complete type to delete it.
FakeToolkit::~FakeToolkit() = default;

std::unique_ptr<FormPeer> FakeToolkit::CreateFormPeer(Form& form, bool dialog) {
    return std::make_unique<FakeFormPeer>(*this, form, dialog);
}

std::unique_ptr<ControlPeer> FakeToolkit::CreatePeer(Control& control) {
    switch (control.Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            return std::make_unique<FakeButtonPeer>(*this, control);
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return std::make_unique<FakeLabelPeer>(*this, control);
        case ControlKind::Edit:
            return std::make_unique<FakeEditPeer>(*this, control);
        case ControlKind::ComboBox:
            return std::make_unique<FakeComboBoxPeer>(*this, control);
        case ControlKind::RadioButton:
            return std::make_unique<FakeRadioButtonPeer>(*this, control);
        case ControlKind::ListView:
            return std::make_unique<FakeListViewPeer>(*this, control);
        case ControlKind::ListBox:
            return std::make_unique<FakeListBoxPeer>(*this, control);
        case ControlKind::Memo:
            return std::make_unique<FakeMemoPeer>(*this, static_cast<Memo&>(control));
        case ControlKind::ProgressBar:
            return std::make_unique<FakeProgressBarPeer>(*this, control);
        case ControlKind::StatusBar:
            return std::make_unique<FakeStatusBarPeer>(*this, control);
        case ControlKind::ValueList:
            return std::make_unique<FakeValueListPeer>(*this, control);
        case ControlKind::Canvas:
            return std::make_unique<FakeCanvasPeer>(*this, static_cast<Canvas&>(control));
    }
    return nullptr;
}

std::unique_ptr<PopupMenuPeer> FakeToolkit::CreateMenuPeer(PopupMenu& menu) {
    return std::make_unique<FakeMenuPeer>(*this, menu);
}

std::unique_ptr<TimerPeer> FakeToolkit::CreateTimerPeer(Timer& timer) {
    return std::make_unique<FakeTimerPeer>(*this, timer);
}

// The caller owns the wake and the list keeps a bare pointer, so Forget must be called before the
// wake dies.
std::unique_ptr<WakePeer> FakeToolkit::CreateWake(std::function<void()> onWake) {
    auto wake = std::make_unique<FakeWake>(*this, std::move(onWake));
    std::lock_guard lock(wakeMutex_);
    wakes_.push_back(wake.get());
    return wake;
}

void FakeToolkit::Defer(std::function<void()> fn, int ms) {
    if (!fn) return;
    work_.push_back({now_ + std::max(ms, 0), seq_++, std::move(fn), nullptr, 0});
}

int FakeToolkit::Run() {
    // Quit is looked at between turns: work already picked for the current turn still runs.
    quit_ = false;
    while (!quit_) {
        if (!Step(kStuck)) return -1;
    }
    return exitCode_;
}

void FakeToolkit::Quit(int code) {
    exitCode_ = code;
    quit_ = true;
}

Platform& FakeToolkit::RealPlatform() {
    return *platform_;
}

bool FakeToolkit::DrainWakes() {
    std::vector<FakeWake*> woken;
    {
        std::lock_guard lock(wakeMutex_);
        if (!anyWoken_) return false;
        anyWoken_ = false;
        for (FakeWake* wake : wakes_) {
            if (!wake->woken) continue;
            // Cleared before the drain: a wake that comes during it brings another.
            wake->woken = false;
            woken.push_back(wake);
        }
    }
    // The mutex is free during the calls, so a function may create, forget or signal wakes without
    // deadlock.
    for (FakeWake* wake : woken) {
        {
            // An earlier one's function may have ended this one's owner.
            std::lock_guard lock(wakeMutex_);
            if (std::find(wakes_.begin(), wakes_.end(), wake) == wakes_.end()) continue;
        }
        wake->onWake();
    }
    return !woken.empty();
}

bool FakeToolkit::RunOnce() {
    bool ran = DrainWakes();
    // The turn's work is fixed here by number. What a handler defers gets a new number and waits
    // for the next turn, even with no delay.
    std::vector<std::pair<std::int64_t, std::uint64_t>> due;
    for (const Work& w : work_) {
        if (w.due <= now_) due.emplace_back(w.due, w.seq);
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, seq] : due) RunWork(seq);
    return ran || !due.empty();
}

void FakeToolkit::RunWork(std::uint64_t seq) {
    const auto it =
        std::find_if(work_.begin(), work_.end(), [seq](const Work& w) { return w.seq == seq; });
    if (it == work_.end()) return;  // a timer stopped by the work before it
    // Taken out of the list before it runs: the function may add work, which would invalidate the
    // iterator.
    Work work = std::move(*it);
    work_.erase(it);
    if (!work.timer) {
        work.fn();
        return;
    }
    // A repeating timer's next tick is due before it runs, so its handler may stop it.
    if (!work.timer->singleShot) {
        // Counted from the due time, not from now, so late ticks do not shift the later ones: one
        // due at 100 with interval 50 is followed by 150. The minimum of 1 keeps Advance from
        // looping forever at one instant.
        work_.push_back(
            {work.due + std::max(work.intervalMs, 1), seq_++, {}, work.timer, work.intervalMs});
    }
    work.timer->Fire();
}

std::optional<std::int64_t> FakeToolkit::NextDue() const {
    std::optional<std::int64_t> next;
    for (const Work& w : work_) {
        if (!next || w.due < *next) next = w.due;
    }
    return next;
}

void FakeToolkit::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        RunOnce();
        const auto next = NextDue();
        if (!next || *next > end) break;
        // Work deferred in this turn may be due already, hence the max. With ticks each 100 ms
        // from 0, Advance(250) stops at 100 and 200, so handlers see their own due time.
        now_ = std::max(now_, *next);
    }
    now_ = end;
    // No work due by `end` is left here; this turn picks up late wakes.
    RunOnce();
}

bool FakeToolkit::Step(std::chrono::milliseconds wait) {
    if (RunOnce()) return true;
    if (const auto next = NextDue()) {
        now_ = std::max(now_, *next);
        return RunOnce();
    }
    return WaitForWake(wait) && RunOnce();
}

bool FakeToolkit::WaitForWake(std::chrono::milliseconds wait) {
    std::unique_lock lock(wakeMutex_);
    // The flag is tested before sleeping, so a wake that came earlier is not missed; it stays set
    // for DrainWakes.
    return wakeCv_.wait_for(lock, wait, [this] { return anyWoken_; });
}

// Without a positive pixel size 11 is used, giving 6 per ASCII character: "OK" is 12 wide and 15
// high.
Size FakeToolkit::TextSize(std::string_view text, const Font& font) {
    const int px = font.pixelSize > 0 ? font.pixelSize : 11;
    const int charWidth = (px + 1) / 2;
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeUtf8(text, i);
        i += cp.bytes;
        width += cp.value < 0x80 ? charWidth : 2 * charWidth;
    }
    return {width, px + 4};
}

void FakeToolkit::StartTimer(FakeTimerPeer* timer, int intervalMs) {
    // A restart replaces the pending tick instead of adding a second one.
    StopTimer(timer);
    work_.push_back({now_ + std::max(intervalMs, 0), seq_++, {}, timer, intervalMs});
}

void FakeToolkit::StopTimer(FakeTimerPeer* timer) {
    std::erase_if(work_, [timer](const Work& w) { return w.timer == timer; });
}

void FakeToolkit::Woken(FakeWake* wake) {
    {
        std::lock_guard lock(wakeMutex_);
        wake->woken = true;
        anyWoken_ = true;
    }
    wakeCv_.notify_all();
}

void FakeToolkit::Forget(FakeWake* wake) {
    std::lock_guard lock(wakeMutex_);
    std::erase(wakes_, wake);
}

void FakeToolkit::Forget(const Control* control) {
    if (focus_ == control) focus_ = nullptr;
    if (openMenu_ && openMenu_->over == control) openMenu_ = nullptr;
}

void FakeToolkit::Forget(const Form* form) {
    if (active_ == form) active_ = nullptr;
}

void FakeToolkit::Forget(const FakeMenuPeer* menu) {
    if (openMenu_ == menu) openMenu_ = nullptr;
}

}  // namespace ncferry::ui::fake
