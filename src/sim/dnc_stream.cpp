#include "sim/dnc_stream.h"

#include <limits>

#include "sim/block_layout.h"
#include "sim/exception_codes.h"

namespace ncferry::sim {

std::uint8_t DncStream::Start(std::uint32_t count, std::uint32_t size, TimePoint now) {
    state_ = State::Idle;
    if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        count != BlockCountFor(size)) {
        return exception::kInvalidData;
    }
    count_ = count;
    taken_ = 0;
    lastTaken_ = now;  // the first block is due one pace after the header
    state_ = count == 0 ? State::Done : State::Streaming;
    return 0;
}

std::uint8_t DncStream::Offer(std::uint32_t block, std::span<const std::uint8_t> data,
                              TimePoint now, StateRecord& state) {
    if (state_ == State::Idle || data.size() > kBlockDataSize) return exception::kInvalidData;
    if (state_ == State::Abnormal) {
        // The NC stays in its abnormal state; an abort block still ends the stream.
        if (block == kAbortBlockNumber) state_ = State::Done;
        state.SetNextBlockReady(false);
        return 0;
    }
    if (settings_.holdFrom != 0 && block >= settings_.holdFrom) {
        state.SetNextBlockReady(false);
        return 0;
    }
    if (block == kAbortBlockNumber) {
        // The NC stops at once; what the abort block carries is not machined.
        state_ = State::Done;
        state.SetNextBlockReady(true);
        return 0;
    }
    if (block != 0 && block == taken_) {  // its reply was lost: it is taken already
        state.SetNextBlockReady(true);
        return 0;
    }
    if (state_ == State::Done || block != taken_ + 1) return exception::kInvalidData;

    if (settings_.abnormal && settings_.abnormal->block == block) {
        state_ = State::Abnormal;
        state.SetAbnormalCode(settings_.abnormal->code);
        state.SetNextBlockReady(false);
        return 0;
    }
    // The workstation never offers the last block again, so an NC takes it whatever its pace:
    // it has room for the program's end.
    if (block != count_ && now - lastTaken_ < std::chrono::milliseconds(settings_.paceMs)) {
        state.SetNextBlockReady(false);
        return 0;
    }
    if (sink_) sink_(data);
    taken_ = block;
    lastTaken_ = now;
    if (taken_ == count_) state_ = State::Done;
    state.SetNextBlockReady(true);
    return 0;
}

}  // namespace ncferry::sim
