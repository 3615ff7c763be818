// The long fault soak: thousands of transfers of 0 to 64 KiB through the simulated NC's fault
// switches, over loopback UDP and over a pseudo-terminal, schedule by schedule:
//   mixed        drop, delay past the time-out, duplicate, corrupt a byte, corrupt the check,
//                5 % each
//   duplicate    every other reply comes twice
//   late-refused replies late past the time-out and refusals (exception), 10 % each
//   two-clients  the mixed schedule with two clients on one NC at once, each taking the lock
// Prints byte-exact / visible failure / silent corruption per schedule and link.
//   fault_soak_bench [TRANSFERS_PER_SCHEDULE_AND_LINK] [WORKERS]   (default 400 and 8)
// Each worker runs its own simulator with its own seed; the time goes into waiting out faults,
// so workers run side by side even on a small machine.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_soak.h"

using ncferry::testing::RunFaultSoak;
using ncferry::testing::SoakConfig;
using ncferry::testing::SoakCounts;

namespace {

struct Schedule {
    const char* name;
    std::vector<std::string> kinds;
    double probability;
    int clients;
};

}  // namespace

int main(int argc, char** argv) {
    const int perSchedule = argc > 1 ? std::atoi(argv[1]) : 400;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 8;
    const Schedule schedules[] = {
        {"mixed", {"drop", "delay", "duplicate", "corrupt", "lrc"}, 0.05, 1},
        {"duplicate", {"duplicate"}, 0.5, 1},
        {"late-refused", {"delay", "exception"}, 0.1, 1},
        {"two-clients", {"drop", "delay", "duplicate", "corrupt", "lrc"}, 0.05, 2},
    };
    int silent = 0;
    int total = 0;
    for (const Schedule& schedule : schedules) {
        for (const bool serial : {false, true}) {
            SoakCounts sum;
            std::mutex mutex;
            std::vector<std::thread> threads;
            for (int w = 0; w < workers; ++w) {
                threads.emplace_back([&, w] {
                    SoakConfig config;
                    config.serial = serial;
                    config.kinds = schedule.kinds;
                    config.probability = schedule.probability;
                    config.clients = schedule.clients;
                    // Each transfer is one up and one down, by each client.
                    config.transfers =
                        (perSchedule / 2 / schedule.clients + workers - 1) / workers;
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
            std::printf("%-12s %s: %5d transfers: byte-exact %5d, visible failure %4d, silent "
                        "corruption %d\n",
                        schedule.name, serial ? "pty" : "udp", n, sum.exact, sum.visible,
                        sum.silent);
            std::fflush(stdout);
            silent += sum.silent;
            total += n;
        }
    }
    std::printf("all: %d transfers, silent corruptions %d (target 0)\n", total, silent);
    return silent == 0 ? 0 : 1;
}
