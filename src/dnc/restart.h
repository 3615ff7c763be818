// Restarting a broken-off DNC run from a line of its part program: a preamble that restores the
// modal state the earlier lines left and approaches the cut safely, then the program from that
// line on. Only planning here; the run itself is the ordinary DNC stream of the result.
//
// Lines end at LF, CR LF (one line end) or a lone CR, and are counted from 1. The preamble uses
// the program's first line end, each of its lines ends in " (RESTART)", and in this order it sets:
//   units; plane, G40/G80 (when the program used them), work offset, G94/G95, G98/G99;
//   "T<n> M06" for the tool last changed, "T<n>" for a tool selected after it (or never changed);
//   spindle "S<n> M03|M04|M05"; coolant M09 or M07/M08;
//   "G90 G0 [G43|G44 H<n> | G49] Z<safe>"; "G0 X Y [A B C]"; "G1 Z F" down to the position,
//   at the plunge feed: the feed of the program's last move before the line that fed down in Z
//   (a G1/G2/G3 move to a lower or from an unknown Z, or a canned cycle's hole), else the
//   feed in force; then G91 and G0/G1 again where the program had them (G2/G3 are never
//   restored), with the feed in force when the plunge's differs.
// Only what the program set is restored. Positions assume G90 until the program says otherwise.
// Preamble numbers are in the program's units, at most 4 decimals with trailing zeros trimmed,
// always with a decimal point and one digit after it ("X10.0", "X-0.125"); S, T, H and P words
// are whole numbers ("S1200", "T5").
//
// A line is refused when the restart cannot know or rebuild what precedes it: inside a canned
// cycle, cutter compensation (G41/G42), polar/scaling/mirror/rotation mode or a subprogram; after
// the program's end (M02/M30, or M99 outside a subprogram); an arc continued without its own
// motion code; an unknown X, Y (or used A/B/C) position, or Z without a safe Z; no feed for the
// plunge; G93; and anywhere after a G92/G52 shift, a macro statement or U/V/W words. Positions
// are unknown until the program sets them, and become unknown after G28/G30/G53/G31, G10, G65,
// M98/M97 calls and M06 (Z only: most changers take Z up); a known position is lost too by a
// work offset or unit change, and a known Z by a length offset change without Z. Subprograms
// are recognised after the main program's end or as an O-number that an earlier M98 calls.
// Block-delete lines ("/") count as executed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ncferry::dnc {

inline constexpr std::string_view kRestartMark = "(RESTART)";
// A plunge feed given by the operator is a number above 0 and at most this.
inline constexpr double kMaxPlungeFeed = 1e6;

struct RestartOptions {
    // Retract height for the approach; replaces the highest Z the program reached before the
    // restart line. It also allows a restart where Z is unknown (after G28, G53, M06...): the
    // tool then stays at this height over the XY and the program's next Z move takes over.
    std::optional<double> safeZ;
    // Feed of the plunge to the restart's Z; replaces the program's own plunge feed.
    std::optional<double> plungeFeed = {};
};

// Why Z is unknown before a line that only a safe Z allows.
enum class ZLoss {
    None,        // not asked: Z is known, or the line is refused for more than Z
    NeverSet,    // no line before it sets Z
    ToolChange,  // M06 (most changers take Z up)
    G28,
    G53,
    Other,  // zLostBy names it: "G30", "G43", "the subprogram call (M98)"...
};

struct RestartPlan {
    bool ok = false;
    std::string refusal;  // why not, when !ok; names the lines involved
    // When refused: the nearest line before it that can be restarted, else the nearest after it
    // (proposedAhead: the lines between would be skipped), else 1.
    std::optional<std::int64_t> proposedLine;
    bool proposedAhead = false;
    bool needsSafeZ = false;        // refused only because Z is unknown: a safe Z allows it
    std::string preamble;           // lines sent before the restart line, each marked kRestartMark
    std::size_t startOffset = 0;    // byte offset of the restart line in the program
    bool keepsPercentLine = false;  // the program's leading "%" line goes before the preamble
    std::int64_t lines = 0;         // lines in the program
    // When needsSafeZ: why, the line that lost Z (0 when never set) and what it was, as the
    // refusal names it.
    ZLoss zLoss = ZLoss::None;
    std::int64_t zLostLine = 0;
    std::string zLostBy;
};

// Plans a restart of `program` (the whole file) at `line`. Line 1 gives the program unchanged
// with an empty preamble. One pass over the program, without allocation per line.
RestartPlan PlanRestart(std::string_view program, std::int64_t line,
                        const RestartOptions& options = {});

// The restart stream of an accepted plan: the leading "%" line (when kept), the preamble, then
// the program from the restart line on. Empty for a refused plan.
std::string RestartStream(std::string_view program, const RestartPlan& plan);

// The line (from 1) that byte `offset` of the program falls in; a line end belongs to the line it
// ends. An offset at or past the end gives the number of lines + 1: nothing is left to send.
std::int64_t LineAtOffset(std::string_view program, std::size_t offset);

}  // namespace ncferry::dnc
