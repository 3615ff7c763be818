/*
 * Builds the line by appending its fields in a fixed order to the caller's string, so one buffer
 * can serve many calls.
 */
#include "sim/trace.h"

#include <cstdio>

namespace ncferry::sim {

namespace {

void AppendHex(std::string& out, std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4];
    out += kDigits[value & 0xF];
}

}  // namespace

void FormatTrace(const TraceEntry& entry, std::string& out) {
    out.clear();
    out += LinkName(entry.link);
    out += " id=";
    out += std::to_string(entry.id);
    out += " fn=0x";
    AppendHex(out, entry.function);
    out += " block=";
    // Tests whether a number is there, not its value: block 0 prints as 0, an absent one as "-".
    out += entry.block ? std::to_string(*entry.block) : std::string("-");
    out += " reply=";
    if (entry.reply == nullptr) {
        out += "silent";
    } else if (entry.reply->exception) {
        out += "exception:0x";
        AppendHex(out, entry.reply->code);
    } else {
        out += "ok";
    }
    out += " faults=";
    AppendFaultNames(entry.faults, out);
    if (entry.interrupts) out += " interrupts=transfer";
    out += " text=";
    for (const std::uint8_t c : entry.text) {
        // LF becomes \x0A, which keeps the entry on one line; a backslash is printable and goes
        // out unchanged.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            AppendHex(out, c);
        }
    }
}

}  // namespace ncferry::sim
