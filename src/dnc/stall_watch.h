// Tells a DNC run that machines from one that has stalled: "NC silent" when no valid reply came
// for a while, "NC not taking blocks" when replies come but no block was taken for a while (off
// unless asked for: a long move may hold the NC's buffer full for minutes). It watches the
// engine's exchanges, so it notices a silence while an exchange is still retrying.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "protocol/engine.h"

namespace ncferry::dnc {

enum class Stall { Silent, NotTaking };

inline constexpr std::string_view kSilentText = "NC silent";
inline constexpr std::string_view kNotTakingText = "NC not taking blocks";

std::string_view StallText(Stall kind);

struct StallSettings {
    std::int64_t silentAfterMs = 30'000;  // 0: off
    std::int64_t idleAfterMs = 0;         // 0: off
};

class StallWatch final : public protocol::ExchangeObserver {
  public:
    // `changed` is told when an alarm is raised (true) and when it clears (false), on the
    // exchanging thread. `nowMs` is a steady millisecond clock.
    StallWatch(StallSettings settings, std::function<void(Stall, bool raised)> changed,
               std::function<std::int64_t()> nowMs);

    // The run starts now: both clocks start.
    void Start();
    // The NC took a block.
    void BlockTaken();
    // Checks the clocks; called by every event, and by whoever waits between them.
    void Check();

    bool Raised(Stall kind) const { return kind == Stall::Silent ? silent_ : notTaking_; }

    void Sent(std::uint8_t, std::int64_t) override { Check(); }
    void Accepted() override;
    void Stale() override { Check(); }
    void Failed(protocol::ResultCode, std::int64_t, bool) override { Check(); }

  private:
    void Set(Stall kind, bool& flag, bool raised);

    StallSettings settings_;
    std::function<void(Stall, bool)> changed_;
    std::function<std::int64_t()> now_;
    std::int64_t lastReply_ = 0;
    std::int64_t lastTaken_ = 0;
    bool started_ = false;
    bool silent_ = false;
    bool notTaking_ = false;
};

}  // namespace ncferry::dnc
