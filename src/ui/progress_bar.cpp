#include "ui/progress_bar.h"

#include <algorithm>
#include <cstdint>

namespace ncferry::ui {

ProgressBar::ProgressBar(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::ProgressBar) {}

void ProgressBar::SetRange(std::int64_t minimum, std::int64_t maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, min_, max_);
    if (!HasPeer()) return;
    peer().SetRange(min_, max_);
    peer().SetPosition(position_);
}

void ProgressBar::SetPosition(std::int64_t position) {
    position_ = std::clamp(position, min_, max_);
    if (HasPeer()) peer().SetPosition(position_);
}

void ProgressBar::StepIt(std::int64_t count) {
    // Saturating: a step times a count of a huge file's blocks must not wrap.
    std::int64_t delta = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(step_), count, &delta)) {
        delta = (step_ < 0) == (count < 0) ? INT64_MAX : INT64_MIN;
    }
    std::int64_t next = 0;
    if (__builtin_add_overflow(position_, delta, &next)) next = delta > 0 ? max_ : min_;
    SetPosition(next);
}

}  // namespace ncferry::ui
