// The NC's state as it reports it: the state bytes behind the block number of a DNC reply, or
// the data of a state query. Bytes that a reply does not reach keep their earlier values.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace ncferry::dnc {

struct NCStateRecord {
    // The longest reply body less its block number, with room to spare.
    std::array<std::uint8_t, 1024> bytes{};

    // Offset 8, little-endian unlike the protocol's own fields; 0 is normal.
    std::int32_t AbnormalCode() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[8]) |
                                         static_cast<std::uint32_t>(bytes[9]) << 8 |
                                         static_cast<std::uint32_t>(bytes[10]) << 16 |
                                         static_cast<std::uint32_t>(bytes[11]) << 24);
    }
    // Offset 15: nonzero when the NC has taken the block just sent.
    std::uint8_t NextBlockReady() const { return bytes[15]; }

    // Copies `state` over the start of the record; what does not fit is not taken.
    void Update(std::span<const std::uint8_t> state) {
        std::copy_n(state.begin(), std::min(state.size(), bytes.size()), bytes.begin());
    }
};

}  // namespace ncferry::dnc
