// SHA-256 (FIPS 180-4), so a file read from or sent to the NC can be checked against a copy.
// Plain C++ with no system or library calls, so every platform the tool builds for has it; on
// an x86 processor with the SHA instructions the blocks go through those (every transfer
// hashes each block it moves, and the portable rounds cost as much as the block's exchange).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ncferry::fileservice {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Which rounds compress the blocks: the fastest the processor offers, or the portable ones.
enum class Sha256Rounds : std::uint8_t { Fastest, Portable };

class Sha256 {
  public:
    explicit Sha256(Sha256Rounds rounds = Sha256Rounds::Fastest);

    // True when Fastest means the processor's SHA instructions.
    static bool HardwareRounds();

    // Feeds more of the message; pieces may be of any size, empty ones included.
    void Update(std::span<const std::uint8_t> bytes);
    void Update(std::string_view bytes);

    // The digest of everything fed so far. The hash itself is left as it was, so more can
    // still be fed and a running digest asked for again.
    Sha256Digest Final() const;
    // Final() as 64 lowercase hex digits.
    std::string Hex() const;

  private:
    // `count` 64-byte blocks from `blocks`.
    void Compress(const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
    bool hardware_ = false;
};

// Lowercase hex of any bytes (two digits each).
std::string ToHex(std::span<const std::uint8_t> bytes);

// The digest of a whole message at once, as lowercase hex.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);

}  // namespace ncferry::fileservice
