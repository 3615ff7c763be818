// A clock for fuzz targets: every look at it moves time on, so a wait on a silent link ends
// after a few polls instead of real milliseconds.
#pragma once

#include <cstdint>

#include "protocol/engine.h"

namespace ncferry::fuzzing {

struct InstantClock final : protocol::EngineClock {
    std::int64_t now = 0;
    std::int64_t NowMs() override { return now++; }
    void SleepMs(std::int32_t ms) override { now += ms; }
};

}  // namespace ncferry::fuzzing
