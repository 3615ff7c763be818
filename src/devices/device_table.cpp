#include "devices/device_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fileservice/local_file.h"

namespace ncferry::devices {

std::string DeviceTable::EntryText(int id) const {
    if (id < 0 || id >= kDeviceCount) return {};
    const DeviceEntry& e = entries[static_cast<std::size_t>(id)];
    // An entry without a zero in it stops at 39 characters, never in the next entry.
    const auto* end = std::find(e.begin(), e.begin() + kEntryTextMax, '\0');
    return std::string(e.begin(), end);
}

bool DeviceTable::SetEntryText(int id, std::string_view text) {
    if (id < 1 || id >= kDeviceCount || text.size() > kEntryTextMax) return false;
    DeviceEntry& e = entries[static_cast<std::size_t>(id)];
    std::copy(text.begin(), text.end(), e.begin());
    e[text.size()] = '\0';
    return true;
}

bool LoadDeviceTable(DeviceTable& table, const std::string& path) {
    // Only a regular file is a table (a FIFO in its place cannot hang the start-up), and an
    // empty one is as good as none.
    fileservice::LocalFile file;
    if (!file.Open(path) || file.Size() == 0) return false;
    // Read into a copy first, so a read that breaks off half way leaves the table as it was.
    std::array<std::uint8_t, kTableSize> image;
    const std::ptrdiff_t got = file.Read(image.data(), image.size());
    if (got < 0) return false;
    LoadDeviceTableImage(table, {image.data(), static_cast<std::size_t>(got)});
    return true;
}

void LoadDeviceTableImage(DeviceTable& table, std::span<const std::uint8_t> image) {
    std::memcpy(table.Bytes(), image.data(), std::min(image.size(), kTableSize));
}

}  // namespace ncferry::devices
