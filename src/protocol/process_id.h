// This process's number as the system gives it (defined beside the NC lock, which writes it
// for whoever finds the lock taken).
#pragma once

#include <cstdint>

namespace ncferry::protocol {

std::uint64_t CurrentProcessId();

}  // namespace ncferry::protocol
