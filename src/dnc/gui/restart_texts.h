// Texts of the window's restart of a broken-off DNC run (UTF-8 here).
#pragma once

#include <string_view>

namespace ncferry::dnc {

inline constexpr std::string_view kRestartCaption = "DNC restart";
// %1 the program, %2 the line the NC got to.
inline constexpr std::string_view kRestartPrompt =
    "The DNC run of %1 did not complete: the NC got to line %2.\n"
    "Restart from line:";
inline constexpr std::string_view kRestartNotALine = "Not a line number: %1";
// The plunge feed's field, and what its emptiness means.
inline constexpr std::string_view kRestartPlungePrompt = "Plunge feed (F):";
inline constexpr std::string_view kRestartPlungeOwn = "the program's own";
inline constexpr std::string_view kRestartNotAFeed = "Not a feed above 0 (at most 1000000): %1";
// Why the safe Z is asked, above the question; %1 the line. After a tool change, G28 or G53:
inline constexpr std::string_view kRestartZLost =
    "Where Z stands before line %1 is unknown (a tool change, G28 or G53 before it).";
inline constexpr std::string_view kRestartZNeverSet =
    "Where Z stands before line %1 is unknown: no line before it sets Z.";
// %2 what lost it ("G30", "the length offset change"), %3 its line.
inline constexpr std::string_view kRestartZLostBy =
    "Where Z stands before line %1 is unknown (after %2 in line %3).";
inline constexpr std::string_view kRestartSafeZPrompt =
    "Safe Z height for the approach (the tool stays there until the program moves Z):";
inline constexpr std::string_view kRestartNotAHeight = "Not a height: %1";
// %1 the line asked for, %2 why not, %3 the line proposed instead.
inline constexpr std::string_view kRestartRefused = "No restart at line %1: %2\n\nProposed line: %3";
inline constexpr std::string_view kRestartRefusedNoLine = "No restart at line %1: %2";
// %1 the line, %2 the program, %3 the preamble.
inline constexpr std::string_view kRestartConfirm =
    "Restart at line %1 of %2. This goes to the NC first:\n\n%3\n"
    "OK: start the run. Cancel: send nothing.";
inline constexpr std::string_view kRestartNoPreamble = "(nothing: the program from its start)\n";
inline constexpr std::string_view kRestartFailed = "The restart could not start: %1";

}  // namespace ncferry::dnc
