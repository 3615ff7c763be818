// Layout of the file service's bodies: the big-endian block number that opens every body, the
// data size of a block and the number that stops a transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ncferry::sim {

inline constexpr std::uint32_t kBlockDataSize = 246;
inline constexpr std::uint32_t kAbortBlockNumber = 0x0FFFFFFF;
inline constexpr std::size_t kBlockNumberSize = 4;
// Block number, block count, total size.
inline constexpr std::size_t kTransferHeaderSize = 12;

constexpr std::uint32_t BlockCountFor(std::uint64_t size) {
    return static_cast<std::uint32_t>((size + kBlockDataSize - 1) / kBlockDataSize);
}

// Four big-endian bytes at `offset`; the caller keeps offset + 4 within the span.
std::uint32_t ReadBe32(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace ncferry::sim
