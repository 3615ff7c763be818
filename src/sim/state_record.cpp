/*
 * Keeps the record in a fixed buffer with a used length, whose minimum puts the abnormal code
 * inside every record Assign accepts.
 */
#include "sim/state_record.h"

#include <algorithm>

namespace ncferry::sim {

bool StateRecord::Assign(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinStateSize || bytes.size() > kMaxStateSize) return false;
    bytes_.fill(0);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    size_ = bytes.size();
    return true;
}

std::int32_t StateRecord::AbnormalCode() const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Bytes FE FF FF FF give 0xFFFFFFFE, which the cast below turns into -2.
        value |= static_cast<std::uint32_t>(bytes_[kAbnormalCodeOffset + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

void StateRecord::SetAbnormalCode(std::int32_t code) {
    const auto value = static_cast<std::uint32_t>(code);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes_[kAbnormalCodeOffset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace ncferry::sim
