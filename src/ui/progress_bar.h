// A progress bar with the framework's step: a maximum, a step, a position never past the
// maximum. A range of 0..0 shows as an empty bar, never as a busy indicator.
#pragma once

#include <cstdint>

#include "ui/control.h"

namespace ncferry::ui {

class ProgressBarPeer : public ControlPeer {
  public:
    // Backends whose bar holds fewer than 64 bits scale; what shows is position/maximum.
    virtual void SetRange(std::int64_t minimum, std::int64_t maximum) = 0;
    virtual void SetPosition(std::int64_t position) = 0;
};

class ProgressBar final : public Control {
  public:
    ProgressBar(Form& form, std::string name);

    std::int64_t Min() const { return min_; }
    std::int64_t Max() const { return max_; }
    std::int64_t Position() const { return position_; }
    int Step() const { return step_; }
    void SetRange(std::int64_t minimum, std::int64_t maximum);
    // Clamped into the range.
    void SetPosition(std::int64_t position);
    void SetStep(int step) { step_ = step; }
    // One step on, or `count` steps at once; never past the maximum.
    void StepIt(std::int64_t count = 1);

  private:
    ProgressBarPeer& peer() const { return static_cast<ProgressBarPeer&>(Peer()); }

    std::int64_t min_ = 0;
    std::int64_t max_ = 100;
    std::int64_t position_ = 0;
    int step_ = 10;
};

}  // namespace ncferry::ui
