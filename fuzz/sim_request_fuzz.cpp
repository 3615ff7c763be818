// Any requests into the simulated NC, as a serial line or as datagrams (the input's first byte
// chooses), against its in-memory sample tree. A fresh NC for each input, so that what one
// input left behind never changes another's outcome (and a crash replays from its input alone);
// the bytes FF FE separate requests, so one input still reaches a transfer's later blocks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "sim/simulator.h"

using namespace ncferry::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);
    NcSettings settings;
    settings.ids = {1, 2};
    Simulator simulator(settings);
    const LinkKind link = (input[0] & 1) ? LinkKind::Udp : LinkKind::Serial;
    const std::string_view all(reinterpret_cast<const char*>(input.get() + 1), size - 1);
    std::size_t from = 0;
    for (int requests = 0; from <= all.size() && requests < 16; ++requests) {
        std::size_t end = all.find("\xff\xfe", from);
        if (end == std::string_view::npos) end = all.size();
        simulator.Handle(link, std::span<const std::uint8_t>(input.get() + 1 + from, end - from), Clock::now());
        from = end + 2;
    }
    return 0;
}
