/*
 * Holds one read's data in a buffer and hands it out in numbered blocks. The caller fills the
 * buffer from Begin, then Open counts the blocks and writes the header reply, and Serve answers
 * block requests in whatever order they come. Open and Serve both take block sizes from SizeAt, so
 * the announced count and the served bytes agree.
 */
#include "sim/outgoing_transfer.h"

#include <algorithm>
#include <cstring>

#include "sim/block_layout.h"

namespace ncferry::sim {

namespace {
constexpr std::uint32_t kCheckpointStride = 64;
}  // namespace

std::vector<std::uint8_t>& OutgoingTransfer::Begin() {
    // Closing first keeps Serve from applying the old count and checkpoints to a buffer that is
    // being refilled.
    open_ = false;
    data_.clear();
    return data_;
}

std::size_t OutgoingTransfer::SizeAt(std::uint32_t index, std::size_t offset) const {
    const std::size_t remaining = data_.size() - offset;
    switch (cut_.kind) {
        case BlockCut::Kind::Fixed:
            break;
        case BlockCut::Kind::Lines: {
            const std::size_t limit = std::min<std::size_t>(kBlockDataSize, remaining);
            const void* lf = std::memchr(data_.data() + offset, '\n', limit);
            if (lf == nullptr) return limit;
            return static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) -
                                            (data_.data() + offset)) +
                   1;
        }
        case BlockCut::Kind::Sizes:
            if (index < cut_.sizes.size()) {
                // A listed size of 0 becomes 1, since an empty block would keep Open's walk from
                // advancing.
                return std::min<std::size_t>(std::max<std::uint32_t>(cut_.sizes[index], 1),
                                             remaining);
            }
            return std::min<std::size_t>(kBlockDataSize, remaining);
    }
    return std::min<std::size_t>(std::clamp<std::uint32_t>(cut_.size, 1, kBlockDataSize),
                                 remaining);
}

void OutgoingTransfer::Open(const BlockCut& cut, std::int32_t emptyCount, Reply& reply) {
    cut_ = cut;
    open_ = true;
    served_ = 0;
    checkpoints_.clear();
    if (cut_.kind == BlockCut::Kind::Fixed) {
        const std::size_t size = std::clamp<std::uint32_t>(cut_.size, 1, kBlockDataSize);
        // Rounds up so that a short last block counts: 500 bytes in blocks of 246 give 745 / 246 =
        // 3.
        count_ = static_cast<std::uint32_t>((data_.size() + size - 1) / size);
    } else {
        // Every block holds at least one byte, so the walk ends within the data.
        std::size_t offset = 0;
        std::uint32_t index = 0;
        while (offset < data_.size()) {
            if (index % kCheckpointStride == 0) checkpoints_.push_back(offset);
            offset += SizeAt(index, offset);
            ++index;
        }
        count_ = index;
    }
    reply.Echo(0);
    if (data_.empty()) {
        reply.AppendBe32(static_cast<std::uint32_t>(emptyCount));
    } else {
        reply.AppendBe32(count_);
    }
    reply.AppendBe32(static_cast<std::uint32_t>(data_.size()));
}

bool OutgoingTransfer::Serve(std::uint32_t block, Reply& reply) {
    // With no data count_ is 0, so every block is refused even if the header announced another
    // count. Block 0 must be refused before the subtraction below wraps.
    if (!open_ || block == 0 || block > count_) return false;
    served_ = std::max(served_, block);
    const std::uint32_t index = block - 1;
    std::size_t start = 0;
    if (cut_.kind == BlockCut::Kind::Fixed) {
        start = static_cast<std::size_t>(index) *
                std::clamp<std::uint32_t>(cut_.size, 1, kBlockDataSize);
    } else {
        // Block 131 has index 130, so the walk starts at checkpoint 2 (index 128) and adds two
        // sizes.
        std::uint32_t at = index - index % kCheckpointStride;
        start = checkpoints_[at / kCheckpointStride];
        for (; at < index; ++at) start += SizeAt(at, start);
    }
    const std::size_t count = SizeAt(index, start);
    reply.Echo(block);
    reply.Append({data_.data() + start, count});
    return true;
}

}  // namespace ncferry::sim
