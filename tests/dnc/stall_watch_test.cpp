// The stall alarm against a clock the test moves: each alarm is raised once when its time has
// passed and clears when blocks flow again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dnc/stall_watch.h"
#include "protocol/result_code.h"

namespace ncferry::dnc {
namespace {

struct Step {
    std::int64_t atMs;
    char event;  // 'f' failed attempt, 'a' reply accepted, 't' block taken, 'c' check
    const char* seen;  // alarm changes this step reports: "S+", "S-", "N+", "N-" joined
};

std::string Replay(StallSettings settings, const std::vector<Step>& steps) {
    std::int64_t now = 0;
    std::string seen;
    std::string out;
    StallWatch watch(
        settings,
        [&](Stall kind, bool raised) {
            seen += std::string(kind == Stall::Silent ? "S" : "N") + (raised ? "+" : "-");
        },
        [&] { return now; });
    watch.Start();
    for (const auto& s : steps) {
        now = s.atMs;
        seen.clear();
        switch (s.event) {
            case 'f': watch.Failed(protocol::result::kNoReply, 0, true); break;
            case 'a': watch.Accepted(); break;
            case 't': watch.BlockTaken(); break;
            default: watch.Check(); break;
        }
        if (seen != s.seen) out += "at " + std::to_string(s.atMs) + ": " + seen + " ";
    }
    return out;
}

TEST(StallWatch, RaisesOnceAndClearsWhenBlocksFlow) {
    // A silent NC: time-outs until the bound, the alarm once, then replies again.
    EXPECT_EQ(Replay({1000, 0}, {{500, 'f', ""},
                              {999, 'f', ""},
                              {1000, 'f', "S+"},
                              {1500, 'f', ""},
                              {1600, 'a', "S-"},
                              {1700, 't', ""}}),
              "");
    // Replies that never take a block: only with idleAfter, and not while silent.
    EXPECT_EQ(Replay({1000, 0}, {{5000, 'a', ""}, {9000, 'a', ""}}), "");
    EXPECT_EQ(Replay({4000, 3000}, {{500, 'a', ""},
                                 {1400, 'a', ""},
                                 {3000, 'a', "N+"},
                                 {3100, 'a', ""},
                                 {3200, 't', "N-"},
                                 {6199, 'c', ""},
                                 {6200, 'c', "N+"},
                                 {7200, 'c', "S+"}}),
              "");
    // Off is off.
    EXPECT_EQ(Replay({0, 0}, {{100000, 'f', ""}, {200000, 'c', ""}}), "");
}

}  // namespace
}  // namespace ncferry::dnc
