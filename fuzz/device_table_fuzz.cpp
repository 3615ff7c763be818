// Any file as IpAddr.dat: its bytes loaded into the table (in memory, as the loader takes
// them from the file), every entry read as text.
#include <cstdint>
#include <cstring>
#include <memory>

#include "devices/device_table.h"

using namespace ncferry::devices;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the input is caught.
    auto input = std::make_unique<std::uint8_t[]>(size ? size : 1);
    std::memcpy(input.get(), data, size);
    DeviceTable table;
    LoadDeviceTableImage(table, {input.get(), size});
    for (int id = -1; id <= kDeviceCount; ++id) {
        if (table.EntryText(id).size() > kEntryTextMax) __builtin_trap();
    }
    (void)table.StoredLinkMode();
    return 0;
}
