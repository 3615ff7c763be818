// The serial byte stream into byte-mode reception: the input's first byte says how many bytes
// arrive between two quiet polls, the rest is what the line delivers.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "instant_clock.h"
#include "protocol/engine.h"

using namespace ncferry::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);
    const std::size_t chunk = input[0] % 16 + 1;
    std::size_t next = 1;
    std::size_t inChunk = 0;

    static TransactionEngine engine;
    static ncferry::fuzzing::InstantClock clock;
    engine.SetClock(clock);
    // A 20 ms time-out on a clock that moves a millisecond per look: a few quiet polls end it.
    engine.SetLinkSettings(1, 20, 0);
    engine.SetSendFrameFn([](const char*) {});
    engine.SetReceiveFrameFn([&](char*, std::int32_t&) -> std::uint8_t {
        if (next >= size) return kNoData;
        if (inChunk == chunk) {
            inChunk = 0;
            return kNoData;  // a pause on the line
        }
        ++inChunk;
        return input[next++];
    });
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    engine.CommandExchange(1, length, body);
    return 0;
}
