#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "devices/device_table.h"
#include "protocol/unique_fd.h"

namespace ncferry::devices {

bool SaveDeviceTable(const DeviceTable& table, const std::string& path) {
    // No O_CREAT and no O_TRUNC: the file must exist and keeps whatever lies behind the table.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    bool ok = true;
    std::size_t put = 0;
    while (put < kTableSize) {
        const ssize_t n =
            ::pwrite(fd.Get(), table.Bytes() + put, kTableSize - put, static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    return fd.Close() && ok;
}

}  // namespace ncferry::devices
