// Layout constants of the remote file service: block numbers, block sizes and BlockBuffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ncferry::fileservice {

// Sent in place of the next block when the operator stops a transfer.
inline constexpr std::int32_t kAbortBlockNumber = 0x0FFFFFFF;
// Content bytes a data block carries at most.
inline constexpr std::size_t kBlockDataSize = 246;
// Every body opens with the four-byte big-endian block number.
inline constexpr std::size_t kBlockNumberSize = 4;
// Reply to a first request: echo, BlockCount, TotalSize.
inline constexpr std::size_t kTransferHeaderSize = 12;
// Longest command text behind the block number (1,024-byte body).
inline constexpr std::size_t kMaxCommandText = 1020;
// Longest name in a header block behind block number, BlockCount and TotalSize.
inline constexpr std::size_t kMaxHeaderName = 1012;

// One block of data as a zero-terminated text: 246 bytes and room for the zero.
inline constexpr std::size_t kBlockBufferSize = kBlockDataSize + 1;
using BlockBuffer = std::array<char, kBlockBufferSize>;

// BlockCount of a transfer of `totalSize` bytes, in 32-bit arithmetic as the NC computes it,
// without overflowing near the top of the range.
constexpr std::int32_t BlockCountOf(std::int32_t totalSize) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(totalSize) + 245) / 246);
}

}  // namespace ncferry::fileservice
