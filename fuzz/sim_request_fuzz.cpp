// Any request into the simulated NC, as a serial line or as a datagram (the input's first byte
// chooses), against its in-memory sample tree.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "sim/simulator.h"

using namespace ncferry::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static Simulator simulator([] {
        NcSettings settings;
        settings.ids = {1, 2};
        return settings;
    }());
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);
    const LinkKind link = (input[0] & 1) ? LinkKind::Udp : LinkKind::Serial;
    simulator.Handle(link, std::span<const std::uint8_t>(input.get() + 1, size - 1), Clock::now());
    return 0;
}
