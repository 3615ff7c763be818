// Any file as IpAddr.dat: loaded into the table, every entry read as text, saved back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "devices/device_table.h"

using namespace ncferry::devices;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/ncferry-fuzz-table-" + std::to_string(::getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    DeviceTable table;
    LoadDeviceTable(table, path);
    for (int id = -1; id <= kDeviceCount; ++id) {
        if (table.EntryText(id).size() > kEntryTextMax) __builtin_trap();
    }
    SaveDeviceTable(table, path);
    return 0;
}
