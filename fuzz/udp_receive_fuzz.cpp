// Any datagram from the NC's address, through the frame the UDP link makes of it, into the
// engine's validation; in memory, as the link's receive half hands it over.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "instant_clock.h"
#include "protocol/engine.h"
#include "protocol/udp_link.h"

using namespace ncferry::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65000) return 0;
    auto input = std::make_unique<std::uint8_t[]>(size ? size : 1);
    std::memcpy(input.get(), data, size);
    static TransactionEngine engine;
    static ncferry::fuzzing::InstantClock clock;
    engine.SetClock(clock);
    engine.SetLinkSettings(1, 0, 0);
    engine.SetSendFrameFn([](const char*) {});
    engine.SetReceiveFrameFn([&](char* frame, std::int32_t& length) {
        return DatagramToFrame(input.get(), size, frame, length);
    });
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    engine.CommandExchange(1, length, body);
    return 0;
}
