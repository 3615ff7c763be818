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
#include <vector>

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
    // Microseconds; one entry per accepted reply. A million blocks cost 4 MB, well inside
    // what a transfer of that size spends anyway.
    std::vector<std::uint32_t> roundTrips_;
    std::uint32_t worst_ = 0;
    std::function<void(std::string_view)> log_;
    ExchangeObserver* next_ = nullptr;
};

}  // namespace ncferry::protocol
