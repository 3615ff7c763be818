/*
 * Turns fault texts such as "drop@3" into rules and decides, request by request, which rules fire.
 * FaultDecider keeps a request count and a seeded generator, and Next advances both, so the order
 * of calls settles the outcome. A decision is a bit set over the kinds, and one table supplies the
 * names for parsing and printing alike.
 */
#include "sim/faults.h"

#include <array>
#include <charconv>

namespace ncferry::sim {

namespace {

// Rows stand in the order of FaultKind, because FaultName uses the enum value as the index.
constexpr std::array<FaultKindInfo, kFaultKindCount> kKinds{{
    {FaultKind::Drop, "drop", "carry out the request, send no reply"},
    {FaultKind::Delay, "delay", "send the reply after --fault-delay MS (700)"},
    {FaultKind::Duplicate, "duplicate", "send the reply twice"},
    {FaultKind::Corrupt, "corrupt", "change a reply byte (serial: a hex digit, LRC fails; UDP: the length field)"},
    {FaultKind::Lrc, "lrc", "wrong LRC (UDP: a trailing false check byte)"},
    {FaultKind::WrongId, "id", "answer with another device ID"},
    {FaultKind::LowerHex, "lower", "serial: hex digits in lower case"},
    {FaultKind::Garbage, "garbage", "serial: noise bytes before the \":\""},
    {FaultKind::Exception, "exception", "refuse with --exception-code (0x06, busy), do nothing"},
}};

}  // namespace

std::span<const FaultKindInfo> FaultKinds() {
    return kKinds;
}

std::string_view FaultName(FaultKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].name;
}

bool ParseFaultRule(std::string_view text, FaultRule& out, std::string& error) {
    const std::size_t cut = text.find_first_of(":@");
    if (cut == std::string_view::npos) {
        error = "fault \"" + std::string(text) + "\": expected KIND:PROBABILITY or KIND@REQUEST";
        return false;
    }
    const std::string_view name = text.substr(0, cut);
    const std::string_view value = text.substr(cut + 1);
    const FaultKindInfo* info = nullptr;
    for (const FaultKindInfo& k : kKinds) {
        if (k.name == name) info = &k;
    }
    if (info == nullptr) {
        error = "unknown fault kind \"" + std::string(name) + "\" (see --help)";
        return false;
    }
    // From here on out is overwritten, even if the value is then refused. Its code stays at
    // kDefaultExceptionCode, since the text has no place for one.
    out = FaultRule{};
    out.kind = info->kind;
    const char* end = value.data() + value.size();
    if (text[cut] == '@') {
        const auto [ptr, ec] = std::from_chars(value.data(), end, out.atRequest);
        if (ec != std::errc() || ptr != end || value.empty() || out.atRequest == 0) {
            error = "fault \"" + std::string(text) + "\": the request number counts from 1";
            return false;
        }
        return true;
    }
    const auto [ptr, ec] = std::from_chars(value.data(), end, out.probability);
    // The negated comparison also turns away NaN, which from_chars can parse and which a plain "<
    // 0" test would let through.
    if (ec != std::errc() || ptr != end || value.empty() || !(out.probability >= 0.0) ||
        out.probability > 1.0) {
        error = "fault \"" + std::string(text) + "\": the probability lies in 0..1";
        return false;
    }
    return true;
}

void AppendFaultNames(const FaultDecision& decision, std::string& out) {
    if (!decision.Any()) {
        out += '-';
        return;
    }
    bool first = true;
    // Names come in table order, not rule order: kinds 0b11 gives "drop,delay".
    for (const FaultKindInfo& k : kKinds) {
        if (!decision.Has(k.kind)) continue;
        if (!first) out += ',';
        out += k.name;
        first = false;
    }
}

double FaultDecider::Uniform() {
    // 53 random bits make a double in [0, 1) the same way on every platform, which the
    // standard's distributions do not promise.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

FaultDecision FaultDecider::Next() {
    // Counted before the rules are tested, so the first call is request 1, as atRequest expects.
    ++requests_;
    FaultDecision decision;
    // Without rules nothing is drawn: the pick only serves a fault, and the draws of a run
    // with rules are unchanged.
    if (rules_.empty()) return decision;
    decision.pick = random_();
    bool codeByRequest = false;
    for (const FaultRule& rule : rules_) {
        bool fires = false;
        if (rule.atRequest != 0) {
            fires = rule.atRequest == requests_;
        } else {
            // Drawn even if the kind is already set, which keeps the number of draws per call
            // fixed. The draw stays below 1, so probability 1 fires on each request and 0 on none.
            fires = Uniform() < rule.probability;
        }
        if (!fires) continue;
        decision.Add(rule.kind);
        // The first request rule to fire settles the code; among probability rules alone, the last
        // to fire does.
        if (rule.kind == FaultKind::Exception && !codeByRequest) {
            decision.exceptionCode = rule.code;
            codeByRequest = rule.atRequest != 0;
        }
    }
    return decision;
}

}  // namespace ncferry::sim
