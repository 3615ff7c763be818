#include "devices/device_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ncferry::devices {

namespace {

bool Close(int fd) {
    return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace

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
    // Non-blocking, so a FIFO in its place cannot hang the start-up; only a regular file is a
    // table, and an empty one is as good as none.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        Close(fd);
        return false;
    }
    // The size is only asked for, as the file format has always done; a file that cannot even
    // be sought is not one to trust.
    bool ok = ::lseek(fd, 0, SEEK_END) >= 0 && ::lseek(fd, 0, SEEK_SET) == 0;

    // Read into a copy first, so a read that breaks off half way leaves the table as it was.
    std::array<std::uint8_t, kTableSize> image;
    std::size_t got = 0;
    while (ok && got < image.size()) {
        const ssize_t n = ::read(fd, image.data() + got, image.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ok = Close(fd) && ok;
    if (!ok) return false;
    LoadDeviceTableImage(table, {image.data(), got});
    return true;
}

void LoadDeviceTableImage(DeviceTable& table, std::span<const std::uint8_t> image) {
    std::memcpy(table.Bytes(), image.data(), std::min(image.size(), kTableSize));
}

bool SaveDeviceTable(const DeviceTable& table, const std::string& path) {
    // No O_CREAT and no O_TRUNC: the file must exist and keeps whatever lies behind the table.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t put = 0;
    while (put < kTableSize) {
        const ssize_t n =
            ::pwrite(fd, table.Bytes() + put, kTableSize - put, static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    return Close(fd) && ok;
}

}  // namespace ncferry::devices
