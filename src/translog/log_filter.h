// Which records `ncferry log` shows: --since and --nc.
#pragma once

#include <cstdint>
#include <string_view>

#include "translog/record.h"

namespace ncferry::translog {

// --since: "2026-12-16", "2026-12-16T10:00", "2026-12-16 10:00:00" (UTC, an optional Z), or a
// span back from nowMs: "30m", "2h", "3d", "1w".
bool ParseSince(std::string_view text, std::int64_t nowMs, std::int64_t& epochMs);

// --nc: the record's machine name, address or serial path is `name`, or its NC as the table
// shows a record without a machine name ("192.168.1.20:502/1", also without the "/ID").
bool MatchesNc(const Record& record, std::string_view name);

}  // namespace ncferry::translog
