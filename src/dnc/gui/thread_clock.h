// The processor time the calling thread has used: what the DNC window's share of a run is
// measured in. The system's part (thread_clock_posix.cpp, thread_clock_windows.cpp).
#pragma once

#include <cstdint>

namespace ncferry::dnc {

// Milliseconds of processor time of the calling thread; 0 where the system cannot tell.
std::int64_t ThreadCpuMs();

}  // namespace ncferry::dnc
