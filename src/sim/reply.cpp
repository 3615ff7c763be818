/*
 * Builds a reply body front to back within its fixed capacity, dropping without notice what does
 * not fit.
 */
#include "sim/reply.h"

#include <algorithm>
#include <cstring>

namespace ncferry::sim {

void Reply::Echo(std::uint32_t blockNumber) {
    Start();
    AppendBe32(blockNumber);
}

void Reply::AppendBe32(std::uint32_t value) {
    // A number is written whole or not at all, whereas Append cuts its bytes to the room left.
    if (length + 4u > body.size()) return;
    protocol::PackBigEndian(body.data(), static_cast<std::int32_t>(value), 4, length);
}

void Reply::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), body.size() - length);
    if (n == 0) return;
    std::memcpy(body.data() + length, bytes.data(), n);
    length = static_cast<std::uint16_t>(length + n);
}

}  // namespace ncferry::sim
