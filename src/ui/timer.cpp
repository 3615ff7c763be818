#include "ui/timer.h"

#include "ui/toolkit.h"

namespace ncferry::ui {

Timer::Timer(Toolkit& toolkit) : peer_(toolkit.CreateTimerPeer(*this)) {}

Timer::~Timer() = default;

void Timer::Start() {
    active_ = true;
    peer_->Start(intervalMs_, singleShot_);
}

void Timer::Stop() {
    active_ = false;
    peer_->Stop();
}

void Timer::Elapsed() {
    // One that was stopped while its tick was on its way stays quiet.
    if (!active_) return;
    if (singleShot_) active_ = false;
    if (OnTimer) OnTimer();
}

}  // namespace ncferry::ui
