// Any reply frame buffer into the engine's validation and its echo check, through both
// exchanges.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "instant_clock.h"
#include "protocol/engine.h"

using namespace ncferry::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // An exact-size copy, so a read past the input is caught.
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);
    const std::size_t frameSize = size - 1;

    static TransactionEngine engine;
    static ncferry::fuzzing::InstantClock clock;
    engine.SetClock(clock);
    engine.SetLinkSettings(1, 0, 0);
    engine.SetSendFrameFn([](const char*) {});
    engine.SetReceiveFrameFn([&](char* buffer, std::int32_t& length) -> std::uint8_t {
        if (frameSize > kReplyFrameCapacity) return kNoData;
        std::memcpy(buffer, input.get() + 1, frameSize);
        length = static_cast<std::int32_t>(frameSize);
        return 0;
    });
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = static_cast<std::uint16_t>(input[0] % 8);
    // Bit 0x40 checks the echo of block 1 (bit 0x20: required, as a read does), the way
    // writes and reads of the file service do.
    const EchoCheck echo{1, (input[0] & 0x20) != 0};
    const EchoCheck* check = (input[0] & 0x40) ? &echo : nullptr;
    const ResultCode code = (input[0] & 0x80) ? engine.DataExchange(1, length, body, check)
                                               : engine.CommandExchange(1, length, body, check);
    if (code == 0 && check && !check->Accepts(body.data(), length)) __builtin_trap();
    if (code == 0 && length > kMaxBodyLength) __builtin_trap();
    return 0;
}
