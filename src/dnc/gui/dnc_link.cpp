#include "dnc/gui/dnc_link.h"

#include "app/app_state.h"

#include <algorithm>

namespace ncferry::dnc {

void BindDncLink(app::AppState& s, std::uint8_t deviceId, const std::string& address,
                 std::int32_t retries) {
    if (s.CurrentLinkMode() == protocol::LinkMode::Net) {
        s.udp.UdpSetTarget(address);
        s.engine.SetLinkSettings(deviceId, app::kNetTimeoutMs, retries);
    } else {
        s.engine.SetLinkSettings(deviceId, app::kComTimeoutMs, retries);
    }
}

void BindNormalLink(app::AppState& s, std::uint8_t deviceId, const std::string& address) {
    BindDncLink(s, deviceId, address,
                s.CurrentLinkMode() == protocol::LinkMode::Net ? kNormalNetRetries
                                                               : kNormalComRetries);
}

std::int64_t NormalExchangeBoundMs(const app::AppState& s) {
    constexpr std::int64_t kMarginMs = 500;
    if (s.CurrentLinkMode() == protocol::LinkMode::Net) {
        // The socket's receive time-out and the engine's pause after an empty poll.
        return (kNormalNetRetries + 1) * (protocol::kUdpReceiveTimeoutMs + 1) + kMarginMs;
    }
    // A data block out and its reply back, at the line's speed.
    const std::int64_t line = s.serial.LineTimeMs(2 * protocol::kDataBlockReplyCharacters);
    // Before it, the line's quiet wait when an earlier request may still be answered.
    const std::int64_t quiet = std::int64_t{protocol::kQuietTimeouts} * app::kComTimeoutMs;
    return quiet + (kNormalComRetries + 1) * std::max<std::int64_t>(app::kComTimeoutMs, line) +
           kMarginMs;
}

}  // namespace ncferry::dnc
