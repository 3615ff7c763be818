// Fault switches for tests and rehearsals: each kind fires with a probability or at a chosen
// request number. Draws come from a seeded generator whose sequence the language fixes, so a
// run with the same seed and the same requests fails the same way.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/exception_codes.h"

namespace ncferry::sim {

enum class FaultKind : std::uint8_t {
    Drop,       // the request is carried out, its reply never sent
    Delay,      // the reply goes out late, past the workstation's time-out
    Duplicate,  // the reply goes out twice
    Corrupt,    // one byte of the reply is changed after its check was computed
    Lrc,        // the check is wrong (serial: the LRC pair; UDP: a trailing false check byte)
    WrongId,    // the reply carries another device ID
    LowerHex,   // serial: the reply's hex digits in lower case
    Garbage,    // serial: a few bytes of noise before the ":"
    Exception,  // refused with an exception code (0x06, busy, unless told), not carried out
};
inline constexpr std::size_t kFaultKindCount = 9;

struct FaultKindInfo {
    FaultKind kind;
    std::string_view name;
    std::string_view description;
};
std::span<const FaultKindInfo> FaultKinds();
std::string_view FaultName(FaultKind kind);

inline constexpr std::uint8_t kDefaultExceptionCode = exception::kBusy;

struct FaultRule {
    FaultKind kind = FaultKind::Drop;
    std::uint64_t atRequest = 0;  // 1-based request number; 0 when the rule is by probability
    double probability = 0;
    std::uint8_t code = kDefaultExceptionCode;  // what an exception fault refuses with
};

// "drop:0.25" or "drop@3"; false with a message when the text is neither.
bool ParseFaultRule(std::string_view text, FaultRule& out, std::string& error);

struct FaultDecision {
    std::uint16_t kinds = 0;
    std::uint64_t pick = 0;  // chooses the byte a corruption hits
    // The exception fault's code; a rule for this very request wins over a probability.
    std::uint8_t exceptionCode = kDefaultExceptionCode;

    bool Has(FaultKind kind) const { return (kinds >> static_cast<unsigned>(kind)) & 1u; }
    void Add(FaultKind kind) {
        kinds = static_cast<std::uint16_t>(kinds | 1u << static_cast<unsigned>(kind));
    }
    bool Any() const { return kinds != 0; }
};

// Appends "drop,delay", or "-" when nothing fired.
void AppendFaultNames(const FaultDecision& decision, std::string& out);

class FaultDecider {
  public:
    FaultDecider(std::vector<FaultRule> rules, std::uint64_t seed)
        : rules_(std::move(rules)), random_(seed) {}

    // The faults of the next request. Every call draws the same number of values, so the
    // faults of request n depend only on the seed and n.
    FaultDecision Next();
    std::uint64_t Requests() const { return requests_; }

  private:
    double Uniform();

    std::vector<FaultRule> rules_;
    std::mt19937_64 random_;
    std::uint64_t requests_ = 0;
};

}  // namespace ncferry::sim
