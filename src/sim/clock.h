// The simulator's time: a monotonic clock, passed into the model so tests can set it.
#pragma once

#include <chrono>

namespace ncferry::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

}  // namespace ncferry::sim
