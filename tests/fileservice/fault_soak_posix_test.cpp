#include "support/fault_soak.h"

#include <gtest/gtest.h>

#include <iostream>

namespace ncferry::testing {
namespace {

// A short soak: the long one with thousands of transfers is bench/fault_soak_bench.
TEST(FaultSoak, NoTransferIsSilentlyCorrupted) {
    struct {
        const char* name;
        SoakConfig config;
    } const links[] = {
        // UDP waits 100 ms per attempt; the delayed reply comes after that.
        {"udp",
         {.serial = false, .transfers = 12, .maxSize = 16 * 1024, .seed = 7, .delayMs = 150}},
        // A shorter serial time-out keeps the test quick; the delay still outlasts it.
        {"pty",
         {.serial = true,
          .transfers = 6,
          .maxSize = 4 * 1024,
          .seed = 11,
          .timeoutMs = 150,
          .delayMs = 250}},
    };
    for (const auto& l : links) {
        const SoakCounts c = RunFaultSoak(l.config, &std::cerr);
        std::cerr << l.name << ": exact " << c.exact << ", visible " << c.visible << ", silent "
                  << c.silent << "\n";
        EXPECT_EQ(c.silent, 0) << l.name;
        EXPECT_EQ(c.exact + c.visible + c.silent, 2 * l.config.transfers);
        EXPECT_GT(c.exact, 0) << l.name;
    }
}

// Every other reply comes twice: the copies are dropped as stale, never counted as failures,
// so every transfer ends byte-exact; and two clients on one NC at once take turns.
TEST(FaultSoak, DuplicatesCostNothingAndTwoClientsTakeTurns) {
    const SoakConfig duplicates{.serial = false,
                                .transfers = 25,
                                .maxSize = 8 * 1024,
                                .seed = 5,
                                .probability = 0.5,
                                .delayMs = 150,
                                .kinds = {"duplicate"}};
    const SoakCounts d = RunFaultSoak(duplicates, &std::cerr);
    EXPECT_EQ(d.exact, 50);

    const SoakConfig two{
        .serial = false, .transfers = 6, .maxSize = 16 * 1024, .seed = 9, .delayMs = 150, .clients = 2};
    const SoakCounts c = RunFaultSoak(two, &std::cerr);
    EXPECT_EQ(c.silent, 0);
    EXPECT_EQ(c.exact + c.visible, 2 * 2 * 6);
}

}  // namespace
}  // namespace ncferry::testing
