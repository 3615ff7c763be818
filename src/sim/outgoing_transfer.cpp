#include "sim/outgoing_transfer.h"

#include <algorithm>

#include "sim/block_layout.h"

namespace ncferry::sim {

std::vector<std::uint8_t>& OutgoingTransfer::Begin() {
    open_ = false;
    data_.clear();
    return data_;
}

void OutgoingTransfer::Open(Reply& reply) {
    open_ = true;
    served_ = 0;
    reply.Echo(0);
    reply.AppendBe32(BlockCountFor(data_.size()));
    reply.AppendBe32(static_cast<std::uint32_t>(data_.size()));
}

bool OutgoingTransfer::UnderWay() const {
    return open_ && served_ < BlockCountFor(data_.size());
}

bool OutgoingTransfer::Serve(std::uint32_t block, Reply& reply) {
    if (!open_ || block == 0 || block > BlockCountFor(data_.size())) return false;
    served_ = std::max(served_, block);
    const std::size_t start = static_cast<std::size_t>(block - 1) * kBlockDataSize;
    const std::size_t count = std::min<std::size_t>(kBlockDataSize, data_.size() - start);
    reply.Echo(block);
    reply.Append({data_.data() + start, count});
    return true;
}

}  // namespace ncferry::sim
