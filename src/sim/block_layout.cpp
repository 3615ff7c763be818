/*
 * Reads a 32-bit number through the protocol's big-endian unpacker, whose cursor starts at zero
 * for each call.
 */
#include "sim/block_layout.h"

#include "protocol/codec.h"

namespace ncferry::sim {

std::uint32_t ReadBe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::uint16_t cursor = 0;
    protocol::UnpackBigEndian(bytes.data() + offset, value, 4, cursor);
    return value;
}

}  // namespace ncferry::sim
