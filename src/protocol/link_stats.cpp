/*
 * Counts what the engine reports about its exchanges and turns it into one line of text. Sent
 * notes the time and the function code that Accepted and Failed use later, so it has to come
 * before them. Round trips go into a histogram whose buckets widen with the value, so a median
 * needs no list of samples. Each event is also passed on to the next observer, if one is set.
 */
#include "protocol/link_stats.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>

namespace ncferry::protocol {

void LinkStats::Sent(std::uint8_t function, std::int64_t attempt) {
    function_ = function;
    ++counts_.attempts;
    // Attempts count from 0: an exchange that sends 3 frames adds 3 attempts and 2 retries.
    if (attempt > 0) ++counts_.retries;
    sentAt_ = std::chrono::steady_clock::now();
    if (next_) next_->Sent(function, attempt);
}

void LinkStats::Accepted() {
    // Each resend renews the stamp, so the time runs from the latest frame sent, not from the
    // start of the exchange.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - sentAt_)
                        .count();
    const auto rtt = static_cast<std::uint32_t>(std::clamp<long long>(us, 0, UINT32_MAX));
    roundTrips_.Add(rtt);
    worst_ = std::max(worst_, rtt);
    if (next_) next_->Accepted();
}

void LinkStats::Stale() {
    ++counts_.echoMismatches;
    if (log_) log_("link: dropped a reply that answered an earlier request");
    if (next_) next_->Stale();
}

void LinkStats::Failed(ResultCode code, std::int64_t attempt, bool retrying) {
    ++counts_.failuresByCode[code];
    if (code == result::kNoReply) {
        ++counts_.timeouts;
    } else if (code == result::kLrcMismatch || code == result::kExceptionLrcMismatch) {
        ++counts_.lrcErrors;
    } else if (code == result::kEchoMismatch) {
        // Counted as each stale reply was dropped.
    } else if (code >= result::kBadStartSign && code <= result::kWrongFunction) {
        ++counts_.garbled;
    } else {
        ++counts_.refusals;
    }
    if (log_) {
        char head[64];
        std::snprintf(head, sizeof head, "link: request 0x%02x, attempt %lld: ", function_,
                      static_cast<long long>(attempt + 1));
        log_(head + ResultText(code) + (retrying ? "; sending again" : ""));
    }
    if (next_) next_->Failed(code, attempt, retrying);
}

// Small values get a bucket each; above them every power of two is split into kSteps equal steps.
// For 1000 the exponent is 9 and 1000 >> 3 is 125, so with 64 steps the step is 61 and the bucket
// 64 + 3 * 64 + 61 = 317.
std::size_t RoundTripHistogram::BucketOf(std::uint32_t us) {
    if (us < kSteps) return us;
    const int exponent = std::bit_width(us) - 1;  // 6 to 31
    const std::uint32_t step = (us >> (exponent - 6)) - kSteps;
    return kSteps + static_cast<std::size_t>(exponent - 6) * kSteps + step;
}

// Undoes BucketOf: bucket 317 gives exponent 9 and step 61, so it starts at 1000, is 8 wide and
// reads as 1004.
std::uint32_t RoundTripHistogram::MiddleOf(std::size_t bucket) {
    if (bucket < kSteps) return static_cast<std::uint32_t>(bucket);
    const auto exponent = static_cast<int>((bucket - kSteps) / kSteps) + 6;
    const auto step = static_cast<std::uint64_t>((bucket - kSteps) % kSteps);
    const std::uint64_t low = (kSteps + step) << (exponent - 6);
    const std::uint64_t width = std::uint64_t{1} << (exponent - 6);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(low + width / 2, UINT32_MAX));
}

void RoundTripHistogram::Add(std::uint32_t us) {
    ++buckets_[BucketOf(us)];
    ++count_;
}

std::uint32_t RoundTripHistogram::Median() const {
    if (count_ == 0) return 0;
    // An even count takes the upper of the two middle ones: index 2 of 4.
    const std::uint64_t middle = count_ / 2;  // index among the sorted round trips
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < buckets_.size(); ++b) {
        seen += buckets_[b];
        if (seen > middle) return MiddleOf(b);
    }
    return 0;
}

// A bucket's middle may lie past the round trips in it: the median never reads above the worst.
double LinkStats::MedianRoundTripMs() const {
    return std::min(roundTrips_.Median(), worst_) / 1000.0;
}

double LinkStats::WorstRoundTripMs() const { return worst_ / 1000.0; }

std::string LinkStats::Summary() const {
    char text[320];
    int n = std::snprintf(
        text, sizeof text,
        "link: requests %llu, retries %llu, time-outs %llu, LRC errors %llu, echo mismatches "
        "%llu, refusals %llu, other garbled replies %llu",
        static_cast<unsigned long long>(counts_.attempts),
        static_cast<unsigned long long>(counts_.retries),
        static_cast<unsigned long long>(counts_.timeouts),
        static_cast<unsigned long long>(counts_.lrcErrors),
        static_cast<unsigned long long>(counts_.echoMismatches),
        static_cast<unsigned long long>(counts_.refusals),
        static_cast<unsigned long long>(counts_.garbled));
    // snprintf returns the length the whole text needed, even when cut short, so n is checked
    // before it serves as an offset.
    if (roundTrips_.Count() > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof text) {
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                      "; round trip median %.1f ms, worst %.1f ms", MedianRoundTripMs(),
                      WorstRoundTripMs());
    }
    return text;
}

}  // namespace ncferry::protocol
