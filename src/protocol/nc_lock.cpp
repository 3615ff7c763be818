#include "protocol/nc_lock.h"

namespace ncferry::protocol {

std::string UdpLockKey(const std::string& address, std::uint16_t port, std::uint8_t deviceId) {
    return "udp-" + address + "-" + std::to_string(port) + "-id" + std::to_string(deviceId);
}

std::string LockFileName(const std::string& key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '.' || c == '-' || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + ".lock";
}

NcLock::NcLock(NcLock&& other) noexcept
    : fd_(other.fd_), ours_(other.ours_), busy_(other.busy_), refusal_(std::move(other.refusal_)) {
    other.fd_ = -1;
}

NcLock& NcLock::operator=(NcLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        ours_ = other.ours_;
        busy_ = other.busy_;
        refusal_ = std::move(other.refusal_);
        other.fd_ = -1;
    }
    return *this;
}

}  // namespace ncferry::protocol
