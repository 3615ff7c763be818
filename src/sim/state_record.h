// The NC's state bytes: what a DNC block's reply carries behind its echo and what
// "%SystemInfoState" reads. Two fields have a meaning to the workstation: the abnormal code
// (signed, little-endian at 8) and whether the block just offered was taken (byte 15).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/block_layout.h"

namespace ncferry::sim {

inline constexpr std::size_t kMinStateSize = 16;
// A DNC reply carries the echo and the record in one body of at most 1024 bytes.
inline constexpr std::size_t kMaxStateSize = 1024 - kBlockNumberSize;
inline constexpr std::size_t kAbnormalCodeOffset = 8;
inline constexpr std::size_t kNextBlockReadyOffset = 15;

class StateRecord {
  public:
    StateRecord() : size_(kMinStateSize) {}
    // Takes `bytes` as the record; false, leaving it unchanged, when the size is out of bounds.
    bool Assign(std::span<const std::uint8_t> bytes);

    std::int32_t AbnormalCode() const;
    void SetAbnormalCode(std::int32_t code);
    bool NextBlockReady() const { return bytes_[kNextBlockReadyOffset] != 0; }
    void SetNextBlockReady(bool ready) { bytes_[kNextBlockReadyOffset] = ready ? 1 : 0; }

    std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), size_}; }

  private:
    std::array<std::uint8_t, kMaxStateSize> bytes_{};
    std::size_t size_;
};

}  // namespace ncferry::sim
