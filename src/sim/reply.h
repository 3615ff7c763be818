// What a device answers to one request, before it is put on a link: a normal body or an
// exception code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/codec.h"

namespace ncferry::sim {

struct Reply {
    bool exception = false;
    std::uint8_t code = 0;
    std::array<std::uint8_t, protocol::kMaxBodyLength> body{};
    std::uint16_t length = 0;

    void Refuse(std::uint8_t exceptionCode) {
        exception = true;
        code = exceptionCode;
        length = 0;
    }
    // Starts a normal reply with an empty body.
    void Start() {
        exception = false;
        code = 0;
        length = 0;
    }
    // Starts a normal reply with the block number echo.
    void Echo(std::uint32_t blockNumber);
    void AppendBe32(std::uint32_t value);
    // Appends as much of `bytes` as the body still holds.
    void Append(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> Body() const { return {body.data(), length}; }
};

}  // namespace ncferry::sim
