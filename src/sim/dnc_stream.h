// The DNC stream as the NC takes it: a header announcing count and size, then data blocks the
// NC takes at its own pace. A block offered before it is due is answered "not taken" and comes
// again; a chosen block can raise an abnormal state; the abort block ends the stream.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "sim/clock.h"
#include "sim/state_record.h"

namespace ncferry::sim {

struct AbnormalAt {
    std::uint32_t block = 0;
    std::int32_t code = 0;
};

struct DncSettings {
    std::uint32_t paceMs = 0;  // least time between two blocks taken
    std::optional<AbnormalAt> abnormal;
    // Feed hold from this block on: it and every later block, the abort block included, are
    // answered "not taken"; 0: never.
    std::uint32_t holdFrom = 0;
};

// Receives the program text of every block taken, in order.
using DncSink = std::function<void(std::span<const std::uint8_t> text)>;

class DncStream {
  public:
    DncStream(const DncSettings& settings, DncSink sink)
        : settings_(settings), sink_(std::move(sink)) {}

    // 0 or the exception code to answer.
    std::uint8_t Start(std::uint32_t count, std::uint32_t size, TimePoint now);
    // Offers block n (or the abort block). On 0 the abnormal code and the taken flag in
    // `state` are what the reply reports.
    std::uint8_t Offer(std::uint32_t block, std::span<const std::uint8_t> data, TimePoint now,
                       StateRecord& state);
    void Stop() { state_ = State::Idle; }

    bool Streaming() const { return state_ == State::Streaming; }
    std::uint32_t Taken() const { return taken_; }
    // The blocks the stream's header announced.
    std::uint32_t Count() const { return count_; }

  private:
    enum class State : std::uint8_t { Idle, Streaming, Abnormal, Done };

    DncSettings settings_;
    DncSink sink_;
    State state_ = State::Idle;
    std::uint32_t count_ = 0;
    std::uint32_t taken_ = 0;
    TimePoint lastTaken_{};
};

}  // namespace ncferry::sim
