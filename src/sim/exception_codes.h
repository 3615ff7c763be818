// Exception codes the simulated NC answers with, chosen from the workstation's result table so
// each refusal shows a text that fits it.
#pragma once

#include <cstdint>

namespace ncferry::sim::exception {

inline constexpr std::uint8_t kUnknownFunction = 0x01;  // neither 0x24 nor 0x25
inline constexpr std::uint8_t kInvalidData = 0x03;      // malformed body, bad path, bad block
inline constexpr std::uint8_t kOperationFailed = 0x04;  // exists, not empty, wrong kind, I/O
inline constexpr std::uint8_t kBusy = 0x06;             // the injected exception fault
inline constexpr std::uint8_t kUnknownCommand = 0xE1;   // a "%" text the NC does not know
inline constexpr std::uint8_t kCannotOpen = 0xE2;       // no such file or directory

}  // namespace ncferry::sim::exception
