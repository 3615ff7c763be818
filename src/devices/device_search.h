// The device search: asks each ID of a range whether an NC answers "%SearchId", with the
// search's short time-out, and binds the normal settings again afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devices/device_table.h"
#include "fileservice/file_service.h"
#include "protocol/link.h"

namespace ncferry::devices {

// IDs 100 and above are never asked.
inline constexpr int kSearchIdLimit = 100;

struct SearchHooks {
    // UdpSetTarget with the address for `id` (`entryText` is its device table entry).
    std::function<void(std::uint8_t id, const std::string& entryText)> setTarget;
    // An ID whose NC sent a valid normal reply.
    std::function<void(std::uint8_t id)> found;
    // After each ID asked (skipped IDs make no step).
    std::function<void(std::uint8_t id)> stepped;
    // Polled before each ID: true ends the search there.
    std::function<bool()> stopRequested;
};

// A bound of the search range as the window reads its edit box: a decimal integer (optional
// sign, 32-bit) of which only the low 8 bits count, so "257" is 1 and "-1" is 255. Nothing
// when the text is no such integer.
std::optional<std::uint8_t> SearchBoundFromText(std::string_view text);

// Searches first..last (8-bit, as the window reads them). `currentId` and `mode` are the
// window's CurrentDeviceId and CurrentLinkMode; the search leaves the first as it was.
void SearchDevices(fileservice::FileService& service, const DeviceTable& table,
                   std::uint8_t currentId, protocol::LinkMode mode, std::uint8_t first,
                   std::uint8_t last, const SearchHooks& hooks);

}  // namespace ncferry::devices
