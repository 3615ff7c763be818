/*
 * Turns the thread's CPU clock into whole milliseconds: 2 s and 3'999'999 ns give 2003.
 */
#include <time.h>

#include "dnc/gui/thread_clock.h"

namespace ncferry::dnc {

std::int64_t ThreadCpuMs() {
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace ncferry::dnc
