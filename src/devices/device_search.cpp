/*
 * Turns typed range bounds into 8-bit IDs and sends the search command to the IDs of that range in
 * turn. The engine behind the service is shared with normal traffic, so the search first binds its
 * own time-out and retries and at the end binds the normal ones. Results and progress leave
 * through the hooks, which may be unset.
 */
#include "devices/device_search.h"

#include <charconv>
#include <cstdint>

#include "fileservice/commands.h"

namespace ncferry::devices {

namespace {

// Serial: short waits, one resend; UDP: one attempt, bounded by the link's own time-out.
constexpr std::int32_t kSearchSerialTimeoutMs = 100;
constexpr std::int32_t kSearchSerialRetries = 1;
constexpr std::int32_t kSearchNetRetries = 0;
constexpr std::int32_t kNormalSerialTimeoutMs = 600;
using protocol::kNormalNetRetries;
constexpr std::int32_t kNormalSerialRetries = protocol::kNormalComRetries;

void SetTarget(const SearchHooks& hooks, const DeviceTable& table, std::uint8_t id) {
    if (hooks.setTarget) hooks.setTarget(id, table.EntryText(id));
}

}  // namespace

std::optional<std::uint8_t> SearchBoundFromText(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars would take a sign of its own and skips nothing, so digits must follow here.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // A negative value may reach one further: 2147483648 passes after a minus sign and is refused
    // without one.
    if (value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) return std::nullopt;
    if (negative) value = -value;
    // The cast wraps modulo 2^32 before the mask: -2 becomes 0xFFFFFFFE and gives 254.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
}

void SearchDevices(fileservice::FileService& service, const DeviceTable& table,
                   std::uint8_t currentId, protocol::LinkMode mode, std::uint8_t first,
                   std::uint8_t last, const SearchHooks& hooks) {
    protocol::TransactionEngine& engine = service.Engine();
    if (mode == protocol::LinkMode::Com) {
        engine.SetLinkSettings(currentId, kSearchSerialTimeoutMs, kSearchSerialRetries);
    } else {
        SetTarget(hooks, table, currentId);
        engine.SetLinkSettings(currentId, 0, kSearchNetRetries);
    }

    // A range of 90 to 255 ends at ID 99; a first above last asks nothing.
    for (int id = first; id <= last && id < kSearchIdLimit; ++id) {
        const auto deviceId = static_cast<std::uint8_t>(id);
        // "0" marks an ID the search passes over.
        if (table.EntryText(id) == "0") continue;
        // Polled after the skip, so passed-over IDs do not poll; a stop still leads to the
        // rebinding below.
        if (hooks.stopRequested && hooks.stopRequested()) break;
        SetTarget(hooks, table, deviceId);
        if (service.SendCommand(deviceId, fileservice::kSearchIdCommand) == protocol::result::kOk &&
            hooks.found) {
            hooks.found(deviceId);
        }
        if (hooks.stepped) hooks.stepped(deviceId);
    }

    // Binds fixed normal values, not those in force before the search. On the network the target
    // goes back to currentId first, as the loop left it on the last ID asked.
    if (mode == protocol::LinkMode::Com) {
        engine.SetLinkSettings(currentId, kNormalSerialTimeoutMs, kNormalSerialRetries);
    } else {
        SetTarget(hooks, table, currentId);
        engine.SetLinkSettings(currentId, 0, kNormalNetRetries);
    }
}

}  // namespace ncferry::devices
