// Times of the log: always UTC, so logs from machines in different zones sort and compare.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "translog/log_filter.h"
#include "translog/utc_time.h"

namespace ncferry::translog {
namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerDay = 86'400'000;

// Counts days from 1970-01-01, negative before it: 1970-01-02 gives 1.
std::int64_t DaysOf(int y, unsigned m, unsigned d) {
    return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

// FormatUtcTime prints the year in four digits, so the range ends at 9999-12-31T23:59:59.999Z, one
// millisecond before year 10000.
const std::int64_t kMinMs = DaysOf(0, 1, 1) * kMsPerDay;
const std::int64_t kMaxMs = DaysOf(10000, 1, 1) * kMsPerDay - 1;

// Exactly `width` decimal digits at text[pos].
bool Digits(std::string_view text, std::size_t pos, std::size_t width, int& value) {
    // Text that is too short fails here, before any index is used. After a later failure `value`
    // may hold the digits read so far: "20x6" leaves 20.
    if (pos + width > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

// Lower bounds of the time go unchecked because Digits cannot yield a negative. Second 60 is
// refused. 1970-01-02 00:01:00.005 gives 86,400,000 + 60,000 + 5 = 86,460,005.
bool ToEpochMs(const Fields& f, std::int64_t& epochMs) {
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return false;
    const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                              day{static_cast<unsigned>(f.day)}};
    // Catches days past the end of the month: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) return false;
    epochMs = sys_days{date}.time_since_epoch().count() * kMsPerDay +
              ((f.hour * 60 + f.minute) * 60 + f.second) * std::int64_t{1000} + f.ms;
    return true;
}

// "YYYY-MM-DD" at the start of text.
bool ParseDate(std::string_view text, Fields& f) {
    // The length is tested before text[4] is read. What follows the date is left to the caller.
    return Digits(text, 0, 4, f.year) && text.size() >= 10 && text[4] == '-' &&
           Digits(text, 5, 2, f.month) && text[7] == '-' && Digits(text, 8, 2, f.day);
}

// A count and a unit letter, taken back from nowMs: "90m" is nowMs - 5,400,000.
bool ParseRelative(std::string_view text, std::int64_t nowMs, std::int64_t& epochMs) {
    if (text.size() < 2 || text.size() > 10) return false;  // at most nine digits: no overflow
    std::int64_t unitMs = 0;
    switch (text.back()) {
        case 'm':
            unitMs = 60'000;
            break;
        case 'h':
            unitMs = 3'600'000;
            break;
        case 'd':
            unitMs = kMsPerDay;
            break;
        case 'w':
            unitMs = 7 * kMsPerDay;
            break;
        default:
            return false;
    }
    std::int64_t count = 0;
    const std::string_view digits = text.substr(0, text.size() - 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars accepts a minus sign, and "-5d" would then lie in the future. The end check
    // refuses leftovers such as the x in "1x2d".
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits[0] == '-') return false;
    epochMs = nowMs - count * unitMs;
    return true;
}

}  // namespace

std::string FormatUtcTime(std::int64_t epochMs) {
    epochMs = epochMs < kMinMs ? kMinMs : epochMs > kMaxMs ? kMaxMs : epochMs;
    const sys_time<milliseconds> t{milliseconds{epochMs}};
    // floor rounds down, not towards zero, so times before 1970 keep a positive rest: -1 ms falls
    // on 1969-12-31 with inDay 86,399,999, printed as 23:59:59.999.
    const sys_days dayStart = floor<days>(t);
    const year_month_day date{dayStart};
    const std::int64_t inDay = (t - dayStart).count();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(inDay / 3'600'000),
                  static_cast<int>(inDay / 60'000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return text;
}

// The exact length of 24 comes first and keeps every fixed index in range. epochMs is written only
// on success.
bool ParseUtcTime(std::string_view text, std::int64_t& epochMs) {
    Fields f;
    return text.size() == 24 && ParseDate(text, f) && text[10] == 'T' &&
           Digits(text, 11, 2, f.hour) && text[13] == ':' && Digits(text, 14, 2, f.minute) &&
           text[16] == ':' && Digits(text, 17, 2, f.second) && text[19] == '.' &&
           Digits(text, 20, 3, f.ms) && text[23] == 'Z' && ToEpochMs(f, epochMs);
}

// Takes a date, alone or with a UTC time, or else a relative age. A date alone means its midnight.
bool ParseSince(std::string_view text, std::int64_t nowMs, std::int64_t& epochMs) {
    Fields f;
    if (!ParseDate(text, f)) return ParseRelative(text, nowMs, epochMs);
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        if (rest.back() == 'Z') rest.remove_suffix(1);
        // After the optional Z, "T10:32" has 6 characters and "T10:32:14" has 9. "2026-12-16Z"
        // leaves nothing here and is refused. Without seconds, f.second stays 0.
        const bool withSeconds = rest.size() == 9;
        if ((rest.size() != 6 && !withSeconds) || (rest[0] != 'T' && rest[0] != ' ') ||
            !Digits(rest, 1, 2, f.hour) || rest[3] != ':' || !Digits(rest, 4, 2, f.minute))
            return false;
        if (withSeconds && (rest[6] != ':' || !Digits(rest, 7, 2, f.second))) return false;
    }
    return ToEpochMs(f, epochMs);
}

std::int64_t NowMs() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace ncferry::translog
