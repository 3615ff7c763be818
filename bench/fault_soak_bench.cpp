// The long fault soak: thousands of transfers of 0 to 64 KiB through the simulated NC's fault
// switches (drop, delay past the time-out, duplicate, corrupt a byte, corrupt the check) at 5 %
// each, over loopback UDP and over a pseudo-terminal. Prints the three counts per link.
//   fault_soak_bench [TRANSFERS_PER_LINK] [WORKERS]   (default 1,600 and 16)
// Each worker runs its own simulator with its own seed; the time goes into waiting out faults,
// so workers run side by side even on a small machine.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "support/fault_soak.h"

using ncferry::testing::RunFaultSoak;
using ncferry::testing::SoakConfig;
using ncferry::testing::SoakCounts;

int main(int argc, char** argv) {
    const int perLink = argc > 1 ? std::atoi(argv[1]) : 1600;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 16;
    int silent = 0;
    int total = 0;
    for (const bool serial : {false, true}) {
        SoakCounts sum;
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                SoakConfig config;
                config.serial = serial;
                // Each transfer is one up and one down.
                config.transfers = (perLink / 2 + workers - 1) / workers;
                config.maxSize = 64 * 1024;
                config.seed = 2026u + static_cast<unsigned>(w) * 7919u + (serial ? 1u : 0u);
                config.timeoutMs = 150;  // serial; the delay outlasts the time-out in force
                config.delayMs = serial ? 250 : 150;
                const SoakCounts c = RunFaultSoak(config, &std::cerr);
                std::lock_guard lock(mutex);
                sum.exact += c.exact;
                sum.visible += c.visible;
                sum.silent += c.silent;
            });
        }
        for (auto& t : threads) t.join();
        const int n = sum.exact + sum.visible + sum.silent;
        std::printf("%s: %d transfers: byte-exact %d, visible failure %d, silent corruption %d\n",
                    serial ? "pty" : "udp", n, sum.exact, sum.visible, sum.silent);
        std::fflush(stdout);
        silent += sum.silent;
        total += n;
    }
    std::printf("all: %d transfers, silent corruptions %d (target 0)\n", total, silent);
    return silent == 0 ? 0 : 1;
}
