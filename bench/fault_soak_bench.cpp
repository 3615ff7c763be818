// The long fault soak: thousands of transfers through the simulated NC's fault switches
// (drop, delay past the time-out, duplicate, corrupt a byte, corrupt the check) at 5 % each,
// over loopback UDP and over a pseudo-terminal. Prints the three counts per link.
//   fault_soak_bench [TRANSFERS_PER_LINK]   (default 750: 1,500 classified transfers per link)
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "support/fault_soak.h"

using ncferry::testing::RunFaultSoak;
using ncferry::testing::SoakConfig;

int main(int argc, char** argv) {
    const int transfers = argc > 1 ? std::atoi(argv[1]) : 750;
    int silent = 0;
    int total = 0;
    const struct {
        const char* name;
        SoakConfig config;
    } links[] = {
        {"udp", {.serial = false, .transfers = transfers, .maxSize = 64 * 1024, .seed = 2026, .delayMs = 150}},
        {"pty", {.serial = true, .transfers = transfers, .maxSize = 64 * 1024, .seed = 2027,
                 .timeoutMs = 150, .delayMs = 250}},
    };
    for (const auto& l : links) {
        const auto c = RunFaultSoak(l.config, &std::cerr);
        std::printf("%s: %d transfers: byte-exact %d, visible failure %d, silent corruption %d\n",
                    l.name, c.exact + c.visible + c.silent, c.exact, c.visible, c.silent);
        std::fflush(stdout);
        silent += c.silent;
        total += c.exact + c.visible + c.silent;
    }
    std::printf("all: %d transfers, silent corruptions %d (target 0)\n", total, silent);
    return silent == 0 ? 0 : 1;
}
