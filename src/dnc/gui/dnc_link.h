// Link settings around a DNC run: the run's long retry count, and the normal ones after it.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/link.h"

namespace ncferry::app {
class AppState;
}

namespace ncferry::dnc {

using protocol::kNormalComRetries;
using protocol::kNormalNetRetries;

// Aims the UDP link at `address` (Net) and sets, for `deviceId`, the time-out of the link in
// force with `retries`. The address is read from the device table on the window's thread.
void BindDncLink(app::AppState& state, std::uint8_t deviceId, const std::string& address,
                 std::int32_t retries);
// The settings after a run and on its stop: Com 600 ms and 5 retries, Net 10 retries.
void BindNormalLink(app::AppState& state, std::uint8_t deviceId, const std::string& address);
// The longest an exchange under way may still take once the normal settings are bound (all
// its attempts, each as long as the link in force waits), with a margin for the NC's turn.
std::int64_t NormalExchangeBoundMs(const app::AppState& state);

}  // namespace ncferry::dnc
