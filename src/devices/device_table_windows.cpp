#include <windows.h>

#include "devices/device_table.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::devices {

bool SaveDeviceTable(const DeviceTable& table, const std::string& path) {
    // OPEN_EXISTING and no truncation: the file must exist and keeps whatever lies behind the
    // table, which goes over its start.
    UniqueHandle h(::CreateFileW(platform::Widen(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid()) return false;
    bool ok = true;
    std::size_t put = 0;
    while (put < kTableSize) {
        DWORD n = 0;
        if (!::WriteFile(h.Get(), table.Bytes() + put, static_cast<DWORD>(kTableSize - put), &n,
                         nullptr) ||
            n == 0) {
            ok = false;
            break;
        }
        put += n;
    }
    return h.Close() && ok;
}

}  // namespace ncferry::devices
