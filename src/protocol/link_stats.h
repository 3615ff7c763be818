// The link's health as the exchanges show it: attempts, retries, time-outs, failed checks by
// code, stale replies dropped and round-trip times. The tool prints it with -v, the window
// shows it as a tooltip, and each transfer log record carries it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/engine.h"

namespace ncferry::protocol {

struct LinkCounts {
    std::uint64_t attempts = 0;
    std::uint64_t retries = 0;
    std::uint64_t timeouts = 0;
    std::uint64_t lrcErrors = 0;
    std::uint64_t echoMismatches = 0;  // stale replies dropped
    std::uint64_t refusals = 0;        // exception replies
    std::uint64_t garbled = 0;         // other frames that failed their checks
    std::array<std::uint32_t, 256> failuresByCode{};
};

// Round trips in microseconds, counted in buckets a 64th of a power of two wide (exactly below
// 64 µs): the median to within 1.6 % in 14 KB, however long the link lives (a window runs for
// days, and its tooltip asks for the median ten times a second during a DNC run).
class RoundTripHistogram {
  public:
    void Add(std::uint32_t us);
    std::uint64_t Count() const { return count_; }
    // The middle round trip (the upper one of an even count), as its bucket's middle; 0 when
    // there is none.
    std::uint32_t Median() const;

    static std::size_t BucketOf(std::uint32_t us);
    // The middle of a bucket's values.
    static std::uint32_t MiddleOf(std::size_t bucket);

  private:
    static constexpr std::size_t kSteps = 64;
    std::array<std::uint64_t, kSteps + 26 * kSteps> buckets_{};
    std::uint64_t count_ = 0;
};

class LinkStats final : public ExchangeObserver {
  public:
    // Each failed attempt and each dropped reply as a line, as it happens (the tool's -v).
    void SetLog(std::function<void(std::string_view)> log) { log_ = std::move(log); }
    // Another observer that sees every event after this one (a DNC stall watch).
    void SetNext(ExchangeObserver* next) { next_ = next; }

    void Sent(std::uint8_t function, std::int64_t attempt) override;
    void Accepted() override;
    void Stale() override;
    void Failed(ResultCode code, std::int64_t attempt, bool retrying) override;

    const LinkCounts& Counts() const { return counts_; }
    // Milliseconds; 0 without a reply yet.
    double MedianRoundTripMs() const;
    double WorstRoundTripMs() const;
    // "requests 12, retries 2, time-outs 1, ...; round trip median 0.4 ms, worst 101.2 ms".
    std::string Summary() const;

  private:
    LinkCounts counts_;
    std::uint8_t function_ = 0;
    std::chrono::steady_clock::time_point sentAt_{};
    RoundTripHistogram roundTrips_;
    std::uint32_t worst_ = 0;
    std::function<void(std::string_view)> log_;
    ExchangeObserver* next_ = nullptr;
};

}  // namespace ncferry::protocol
