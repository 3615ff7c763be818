// The link's round-trip median: within a 64th of the true one, in fixed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "protocol/link_stats.h"

namespace ncferry::protocol {
namespace {

TEST(RoundTripHistogram, MedianWithinASixtyFourth) {
    std::mt19937 random(7);
    for (const std::uint32_t spread : {50u, 1'000u, 300'000u, 4'000'000'000u}) {
        SCOPED_TRACE(spread);
        RoundTripHistogram h;
        std::vector<std::uint32_t> all;
        std::uniform_int_distribution<std::uint32_t> pick(0, spread);
        for (int i = 0; i < 10001; ++i) {
            all.push_back(pick(random));
            h.Add(all.back());
        }
        std::nth_element(all.begin(), all.begin() + 5000, all.end());
        const double exact = all[5000];
        EXPECT_EQ(h.Count(), 10001u);
        if (exact < 64) {
            EXPECT_EQ(h.Median(), exact);
        } else {
            EXPECT_NEAR(h.Median(), exact, exact / 64 + 1);
        }
    }
}

TEST(RoundTripHistogram, EdgesAndEmpty) {
    EXPECT_EQ(RoundTripHistogram().Median(), 0u);
    // Buckets grow with their values and cover the whole range.
    std::size_t previous = 0;
    for (std::uint64_t v = 1; v <= UINT32_MAX; v = v * 3 / 2 + 1) {
        const std::size_t b = RoundTripHistogram::BucketOf(static_cast<std::uint32_t>(v));
        EXPECT_GE(b, previous);
        previous = b;
        const double middle = RoundTripHistogram::MiddleOf(b);
        EXPECT_NEAR(middle, static_cast<double>(v), v / 64.0 + 1) << v;
    }
    RoundTripHistogram h;
    h.Add(UINT32_MAX);
    h.Add(0);
    EXPECT_GT(h.Median(), 4'200'000'000u);  // the upper of two
}

// A bucket's middle may lie above the round trips in it; the link's median never reads above its
// worst (one round trip of 12.07 ms was once reported with a median of 12.10).
TEST(LinkStats, MedianNeverAboveTheWorst) {
    for (int i = 0; i < 20; ++i) {
        LinkStats stats;
        stats.Sent(0x41, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + 397 * i));
        stats.Accepted();
        EXPECT_LE(stats.MedianRoundTripMs(), stats.WorstRoundTripMs());
        EXPECT_GE(stats.MedianRoundTripMs(), stats.WorstRoundTripMs() * 63 / 64);
    }
}

}  // namespace
}  // namespace ncferry::protocol
