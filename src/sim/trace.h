// One line per request for tests and operators to read:
//   udp id=1 fn=0x24 block=0 reply=ok faults=- text=%DirList%%\PRG\ (the text runs to the line end)
// "reply" is ok, exception:0xNN or silent (another device's ID); "interrupts=transfer" stands
// before the text when a first request broke into a transfer under way (two clients at once,
// or one that gave up); the command text comes last,
// bytes outside printable ASCII written as \xNN.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/faults.h"
#include "sim/link_kind.h"
#include "sim/reply.h"

namespace ncferry::sim {

struct TraceEntry {
    LinkKind link = LinkKind::Udp;
    std::uint8_t id = 0;
    std::uint8_t function = 0;
    std::optional<std::uint32_t> block;  // absent when the body is too short to hold one
    std::span<const std::uint8_t> text;
    const Reply* reply = nullptr;  // null: not answered, the ID is another device's
    FaultDecision faults;
    // A first request (block 0) came while another transfer of the device was under way.
    bool interrupts = false;
};

// Replaces `out` with the entry's line, without its line end.
void FormatTrace(const TraceEntry& entry, std::string& out);

}  // namespace ncferry::sim
