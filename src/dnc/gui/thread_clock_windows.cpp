/*
 * Sums the thread's kernel and user time into whole milliseconds, the fraction dropped.
 */
#include <windows.h>

#include "dnc/gui/thread_clock.h"

namespace ncferry::dnc {

std::int64_t ThreadCpuMs() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // Both in units of 100 ns.
    const auto ticks = [](const FILETIME& f) {
        // The low half is unsigned, so widening it sets no bits in the high half.
        return (static_cast<std::int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10'000;
}

}  // namespace ncferry::dnc
