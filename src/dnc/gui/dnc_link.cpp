#include "dnc/gui/dnc_link.h"

#include "app/app_state.h"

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

}  // namespace ncferry::dnc
