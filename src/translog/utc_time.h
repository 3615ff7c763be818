// Times of the records: UTC, milliseconds since 1970.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ncferry::translog {

// "2026-12-16T10:32:14.123Z"; times outside years 0000..9999 are clamped to them.
std::string FormatUtcTime(std::int64_t epochMs);
// The reverse of FormatUtcTime (the milliseconds and the Z are required).
bool ParseUtcTime(std::string_view text, std::int64_t& epochMs);

// Now, UTC, for startMs/endMs.
std::int64_t NowMs();

}  // namespace ncferry::translog
