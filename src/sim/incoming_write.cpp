/*
 * Gathers a file sent in numbered blocks and stores it with a single WriteFile after the last one,
 * so a broken transfer leaves the tree untouched. Start checks the header and opens the write.
 * Take then needs blocks 1 to count in order, and a wrong number or length drops the whole write.
 */
#include "sim/incoming_write.h"

#include <limits>

#include "sim/block_layout.h"
#include "sim/exception_codes.h"

namespace ncferry::sim {

namespace {
// Kept between writes so a run of small files does not allocate for each one.
constexpr std::size_t kRetainedCapacity = 1u << 20;
}  // namespace

std::uint8_t IncomingWrite::Start(const NcPath& path, std::uint32_t count, std::uint32_t size,
                                  FileTree& tree) {
    // Comes before the checks, so even a refused header ends the write under way.
    Abort();
    if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        count != BlockCountFor(size)) {
        return exception::kInvalidData;
    }
    if (size > kMaxFileSize) return exception::kOperationFailed;
    if (const TreeStatus status = tree.CheckWritable(path); status != TreeStatus::Ok) {
        return ExceptionFor(status);
    }
    path_ = path;
    count_ = count;
    size_ = size;
    taken_ = 0;
    if (count == 0) {
        const TreeStatus status = tree.WriteFile(path_, {});
        if (status != TreeStatus::Ok) return ExceptionFor(status);
        state_ = State::Done;
        return 0;
    }
    state_ = State::Receiving;
    return 0;
}

std::uint8_t IncomingWrite::Take(std::uint32_t block, std::span<const std::uint8_t> data,
                                 FileTree& tree) {
    if (state_ == State::Idle) return exception::kInvalidData;
    // A repeat is acknowledged without being stored twice. Block 0 is excluded because taken_ is 0
    // before the first block.
    if (block != 0 && block == taken_) return 0;
    if (state_ == State::Done || block != taken_ + 1) {
        Abort();
        return exception::kInvalidData;
    }
    // The last block holds the remainder: with count 3 and size 2 * kBlockDataSize + 10 it must
    // bring 10 bytes.
    const std::size_t expected =
        block < count_ ? kBlockDataSize
                       : size_ - static_cast<std::size_t>(count_ - 1) * kBlockDataSize;
    if (data.size() != expected) {
        Abort();
        return exception::kInvalidData;
    }
    data_.insert(data_.end(), data.begin(), data.end());
    taken_ = block;
    if (taken_ < count_) return 0;

    const TreeStatus status = tree.WriteFile(path_, data_);
    // Saved because Abort zeroes taken_. After a failed write the state stays Idle, so a repeat
    // gets kInvalidData.
    const std::uint32_t last = taken_;
    Abort();
    if (status != TreeStatus::Ok) return ExceptionFor(status);
    // Remember the last block so that a repeat of it is answered as taken.
    state_ = State::Done;
    taken_ = last;
    return 0;
}

void IncomingWrite::Abort() {
    state_ = State::Idle;
    taken_ = 0;
    data_.clear();
    if (data_.capacity() > kRetainedCapacity) data_ = {};
}

}  // namespace ncferry::sim
