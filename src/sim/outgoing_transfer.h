// A block read as the NC serves it: the data is fixed when the first request comes, then cut
// into blocks (246 bytes each unless the NC is told to cut otherwise) that the workstation asks
// for one at a time. Any block may be asked for again (a lost reply is asked for again), until
// the next first request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/reply.h"
#include "sim/reply_style.h"

namespace ncferry::sim {

class OutgoingTransfer {
  public:
    // Closes the current transfer and hands out its emptied buffer for the next one's data.
    std::vector<std::uint8_t>& Begin();
    // Opens the transfer over the buffer's data, cut as `cut` says, and answers with its
    // header: the real block count and size, or `emptyCount` blocks when there is no data.
    void Open(const BlockCut& cut, std::int32_t emptyCount, Reply& reply);
    void Close() { open_ = false; }
    // Answers block n; false when no transfer is open or it has no block n.
    bool Serve(std::uint32_t block, Reply& reply);
    // Open with blocks still to be asked for.
    bool UnderWay() const { return open_ && served_ < count_; }

  private:
    // The size of block `index` (counted from 0), which starts at `offset`.
    std::size_t SizeAt(std::uint32_t index, std::size_t offset) const;

    std::vector<std::uint8_t> data_;
    BlockCut cut_;
    bool open_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t served_ = 0;  // the highest block asked for
    // Where blocks 1, 1 + kCheckpointStride, ... start when blocks differ in size, so that a
    // block asked for again is found without walking the whole data.
    std::vector<std::size_t> checkpoints_;
};

}  // namespace ncferry::sim
