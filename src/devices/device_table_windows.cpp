#include <windows.h>

#include "devices/device_table.h"
#include "protocol/windows_text.h"

namespace ncferry::devices {

bool SaveDeviceTable(const DeviceTable& table, const std::string& path) {
    // OPEN_EXISTING and no truncation: the file must exist and keeps whatever lies behind the
    // table, which goes over its start.
    const HANDLE h = ::CreateFileW(platform::Widen(path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    std::size_t put = 0;
    while (put < kTableSize) {
        DWORD n = 0;
        if (!::WriteFile(h, table.Bytes() + put, static_cast<DWORD>(kTableSize - put), &n,
                         nullptr) ||
            n == 0) {
            ok = false;
            break;
        }
        put += n;
    }
    return ::CloseHandle(h) && ok;
}

}  // namespace ncferry::devices
