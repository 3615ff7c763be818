// Cuts the serial byte stream into request lines, from ":" through LF. Bytes before a ":" are
// dropped, a ":" starts the line afresh, and a line longer than the longest request frame is
// thrown away whole; the buffer is fixed, so nothing on the line can grow memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/codec.h"

namespace ncferry::sim {

class LineAssembler {
  public:
    // True when `byte` completed a line; Line() then holds it until the next ":".
    bool Push(std::uint8_t byte);
    std::span<const std::uint8_t> Line() const { return {buffer_.data(), length_}; }

  private:
    std::array<std::uint8_t, protocol::kRequestFrameCapacity> buffer_{};
    std::size_t length_ = 0;
    bool inLine_ = false;
};

}  // namespace ncferry::sim
