/*
 * Asks PlanRestart to resume small NC programs at a given line and compares the plan with expected
 * values. An accepted plan carries a preamble that brings back modes, position and feed before the
 * restart line; a refused one carries a reason and, for the refusals in the tables, another line
 * to restart from. Programs are lists of lines, and Join and OffsetOf derive the text and the
 * expected byte offset from the same list. One table covers acceptance and refusal, a second the
 * feed of the plunge, and the last tests cover the stream, line endings and bounds.
 */
#include "dnc/restart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ncferry::dnc {
namespace {

using Lines = std::vector<std::string>;

// Puts `mark` between the text and the line end of each line, the last one included: Join({"G21"},
// "\n", " (RESTART)") gives "G21 (RESTART)\n".
std::string Join(const Lines& lines, const std::string& eol, const std::string& mark = "") {
    std::string out;
    for (const auto& l : lines) out += l + mark + eol;
    return out;
}

// Byte offset of `line` (from 1) in Join(lines, eol).
std::size_t OffsetOf(const Lines& lines, std::int64_t line, const std::string& eol) {
    std::size_t offset = 0;
    for (std::int64_t i = 0; i + 1 < line; ++i)
        offset += lines[static_cast<std::size_t>(i)].size() + eol.size();
    return offset;
}

// `refusal` decides which half of a row is compared: null checks the preamble and start offset, a
// text checks the proposal and the Z loss fields.
struct Row {
    const char* name;
    Lines program;
    std::int64_t line;
    Lines preamble;                 // when accepted: its lines, without the mark
    const char* refusal = nullptr;  // when refused: part of the reason
    // Must itself be accepted with the same safe Z, because the test plans a restart there too.
    std::int64_t proposed = 0;
    std::optional<double> safeZ = {};
    // When only a safe Z would allow the line: why Z is unknown, the line and code that lost it.
    ZLoss zLoss = ZLoss::None;
    // Stays 0, with an empty zLostBy, for ZLoss::NeverSet: no line took Z away.
    std::int64_t zLostLine = 0;
    const char* zLostBy = "";
};

const Lines kDrilling = {
    "G21 G90 G54",             // 1
    "G0 X0 Y0 Z20 F100",       // 2
    "G99 G81 X10 Y10 Z-5 R2",  // 3
    "X20",                     // 4
    "X30",                     // 5
    "G80",                     // 6
    "G0 Z20",                  // 7
    "X50",                     // 8
};

// The body of O200 moves X incrementally and lies after the M30 that ends the main program. A
// restart is therefore refused both inside it and right after the call, where X can't be read from
// the main program's lines.
const Lines kWithSubprogram = {
    "O100",          // 1
    "G21 G90 G54",   // 2
    "G0 X0 Y0 Z10",  // 3
    "G1 Z-1 F200",   // 4
    "M98 P200",      // 5
    "G0 Z10",        // 6
    "X0 Y0",         // 7
    "M30",           // 8
    "O200",          // 9
    "G91 G1 X10",    // 10
    "M99",           // 11
};

const Lines kArcs = {
    "G21 G90 G17",       // 1
    "G0 X0 Y0 Z5 F100",  // 2
    "G1 Z-1",            // 3
    "G2 X10 Y0 R5",      // 4
    "X20 R5",            // 5
    "I-5 J0",            // 6
    "G1 X30",            // 7
};

const Lines kHoming = {
    "G21 G90",           // 1
    "G0 X0 Y0 Z5 F100",  // 2
    "G91 G28 Z0",        // 3
    "G90 G0 X10 Y10",    // 4
    "Z5",                // 5
    "G91 G28 X0 Y0",     // 6
    "G90",               // 7
};

const Lines kNoZ = {
    "G21 G90",        // 1
    "G0 X0 Y0 F100",  // 2
    "G1 X10",         // 3
};

const Lines kCutterComp = {
    "G21 G90",           // 1
    "G0 X0 Y0 Z5 F100",  // 2
    "G41 D1 G1 X5",      // 3
    "Y10",               // 4
    "G40 X0",            // 5
};

// The lists above are copied in here, so they have to stay defined before this table. Without a
// safe Z, the first rapid of each accepted row goes to the highest Z programmed so far, and only
// then do X and Y move. In the inch row X is 1 + 0.5 + 0.5 = 2, Y is 1 + 0.25 - 0.125 = 1.125 and
// Z is 0.5 - 0.6 = -0.1. Three repeats of X10 end at X30. A closing G0 or G91 restores the mode
// that the preamble's own moves changed.
const std::vector<Row> kRows = {
    {"metric absolute, block delete and comments",
     {"G21 G90 G17 G54", "T1 M06", "S1200 M03", "/M08", "G0 X0 Y0 Z25. (G91 X99)",
      "G1 Z-2 F150 ; Z-50", "X40.33333", "Y30"},
     8,
     {"G21", "G17 G54", "T1 M06", "S1200 M03", "M08", "G90 G0 Z25.0", "G0 X40.3333 Y0.0",
      "G1 Z-2.0 F150.0"}},
    {"inch, incremental moves summed, tool preselected, coolant off",
     {"%", "O1234 (INCH PART)", "G20 G17", "G90 G55 G0 X1. Y1. Z1.", "T3 M6", "T4", "G43 H3 Z0.5",
      "S800 M4", "M8", "G91 G1 X0.5 Y0.25 F12.5", "X0.5 Z-0.6", "M9", "Y-0.125", "X0.1"},
     14,
     {"G20", "G17 G55", "T3 M06", "T4", "S800 M04", "M09", "G90 G0 G43 H3 Z1.0", "G0 X2.0 Y1.125",
      "G1 Z-0.1 F12.5", "G91"}},
    {"extended work offset, rapid mode restored",
     {"G21 G54.1 P2", "G0 X5 Y5 Z10 F300", "Z2", "X7"},
     4,
     {"G21", "G54.1 P2", "G90 G0 Z10.0", "G0 X5.0 Y5.0", "G1 Z2.0 F300.0", "G0"}},
    {"inside a drilling cycle", kDrilling, 5, {}, "canned cycle G81 of line 3", 3},
    {"line that cancels the drilling cycle",
     kDrilling,
     6,
     {"G21", "G80 G54 G99", "G90 G0 Z20.0", "G0 X30.0 Y10.0", "G1 Z2.0 F100.0", "G0"}},
    {"after the drilling cycle",
     kDrilling,
     8,
     {"G21", "G80 G54 G99", "G90 G0 Z20.0", "G0 X30.0 Y10.0", "G1 Z20.0 F100.0", "G0"}},
    {"incremental drilling repeated three times",
     {"G21 G90 G54", "G0 X0 Y0 Z20 F80", "G91 G98 G81 X10 R-17 Z-8 K3", "G80 G90", "X0"},
     5,
     {"G21", "G80 G54 G98", "G90 G0 Z20.0", "G0 X30.0 Y0.0", "G1 Z20.0 F80.0", "G0"}},
    {"subprogram after the program's end",
     kWithSubprogram,
     10,
     {},
     "subprogram section after the program's end (M30 in line 8)",
     8},
    {"position after a subprogram call",
     kWithSubprogram,
     6,
     {},
     "X after the subprogram call (M98) in line 5",
     5},
    {"modal arc without its own G code", kArcs, 5, {}, "continues the modal arc G2", 4},
    {"arc words alone", kArcs, 6, {}, "continues an arc", 4},
    {"after the arcs", kArcs, 7, {"G21", "G17", "G90 G0 Z5.0", "G0 X20.0 Y0.0", "G1 Z-1.0 F100.0"}},
    {"Z unknown after G28",
     kHoming,
     5,
     {},
     "Z after G28 in line 3. Give a safe Z (--safe-z)",
     3,
     {},
     ZLoss::G28,
     3,
     "G28"},
    {"Z unknown after G28, safe Z given",
     kHoming,
     5,
     {"G21", "G90 G0 Z30.0", "G0 X10.0 Y10.0", "F100.0"},
     nullptr,
     0,
     30.0},
    {"XY unknown after G28, safe Z given",
     kHoming,
     7,
     {},
     "X after G28 in line 6, Y after G28 in line 6. (A safe Z helps only",
     6,
     30.0},
    {"Z unknown after a tool change",
     {"G21 G90 G54", "T1 M06", "G0 X0 Y0", "G43 H1 Z50", "G1 Z-1 F100", "X10", "T2 M06",
      "G0 X20 Y20", "G43 H2 Z50"},
     9,
     {},
     "Z after the tool change (M06) in line 7",
     7,
     {},
     ZLoss::ToolChange,
     7,
     "the tool change (M06)"},
    {"Z unknown after G53",
     {"G21 G90", "G0 X0 Y0 Z5 F100", "G53 G0 Z0", "G1 X10"},
     4,
     {},
     "Z after G53 in line 3. Give a safe Z",
     3,
     {},
     ZLoss::G53,
     3,
     "G53"},
    {"Z unknown after G30",
     {"G21 G90", "G0 X0 Y0 Z5 F100", "G91 G30 Z0", "G90 G1 X10"},
     4,
     {},
     "Z after G30 in line 3. Give a safe Z",
     3,
     {},
     ZLoss::Other,
     3,
     "G30"},
    {"Z unknown after a length offset change",
     {"G21 G90 G43 H1", "G0 X0 Y0 Z5 F100", "H2", "G1 X10"},
     4,
     {},
     "Z after the length offset change in line 3. Give a safe Z",
     3,
     {},
     ZLoss::Other,
     3,
     "the length offset change"},
    {"Z unknown: never set",
     kNoZ,
     3,
     {},
     "Z never programmed. Give a safe Z",
     1,
     {},
     ZLoss::NeverSet},
    // An offset taken up, a unit or work offset chosen before Z was ever set loses nothing.
    {"Z unknown: never set, whatever offsets came before",
     {"G21 G90 G54", "G0 X0 Y0 F100", "G43 H1", "G20 G55", "G0 X1 Y1", "H2", "G1 X2"},
     7,
     {},
     "Z never programmed. Give a safe Z",
     1,
     {},
     ZLoss::NeverSet},
    {"Z unknown: never set, safe Z given",
     kNoZ,
     3,
     {"G21", "G90 G0 Z12.5", "G0 X0.0 Y0.0", "F100.0"},
     nullptr,
     0,
     12.5},
    {"no feed for the plunge", {"G21 G90", "G0 X0 Y0 Z5", "X10"}, 3, {}, "No feed (F)", 1},
    {"cutter compensation active", kCutterComp, 4, {}, "(G41 from line 3)", 3},
    {"cutter compensation cancelled by the restart line",
     kCutterComp,
     5,
     {"G21", "G90 G0 Z5.0", "G0 X5.0 Y10.0", "G1 Z5.0 F100.0"}},
    {"coordinate shift",
     {"G21 G90", "G0 X0 Y0 Z5 F100", "G92 X0 Y0", "G1 X5"},
     4,
     {},
     "Line 3 shifts the coordinates with G92",
     3},
    {"macro statement",
     {"G21 G90", "#1=5", "G0 X#1 Y0 Z5 F100", "X10"},
     4,
     {},
     "Line 2 holds a macro statement",
     1},
};

TEST(Restart, PlansFromTheTable) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string program = Join(row.program, "\n");
        const auto plan = PlanRestart(program, row.line, RestartOptions{row.safeZ});
        // The line count is filled in for refused plans as well.
        EXPECT_EQ(plan.lines, static_cast<std::int64_t>(row.program.size()));
        if (row.refusal == nullptr) {
            ASSERT_TRUE(plan.ok) << plan.refusal;
            EXPECT_EQ(plan.preamble, Join(row.preamble, "\n", " (RESTART)"));
            EXPECT_EQ(plan.startOffset, OffsetOf(row.program, row.line, "\n"));
            EXPECT_FALSE(plan.proposedLine);
        } else {
            ASSERT_FALSE(plan.ok);
            EXPECT_NE(plan.refusal.find(row.refusal), std::string::npos) << plan.refusal;
            EXPECT_EQ(plan.proposedLine, row.proposed) << plan.refusal;
            // The proposals in the table all lie before the line asked for, so false is expected
            // in each refused row.
            EXPECT_EQ(plan.proposedAhead, row.proposed > row.line);
            // Said exactly when a safe Z would allow this very line.
            EXPECT_EQ(plan.needsSafeZ, !row.safeZ && PlanRestart(program, row.line, RestartOptions{0.0}).ok);
            // Rows are picked by the start of their name, so renaming one drops this check for it.
            if (std::string_view(row.name).starts_with("Z unknown")) {
                EXPECT_TRUE(plan.needsSafeZ);
            }
            EXPECT_EQ(plan.zLoss, row.zLoss);
            EXPECT_EQ(plan.zLostLine, row.zLostLine);
            EXPECT_EQ(plan.zLostBy, row.zLostBy);
            EXPECT_TRUE(plan.preamble.empty());
            // A refused plan gives an empty stream, not the program from its start.
            EXPECT_EQ(RestartStream(program, plan), "");
            // A proposal is itself a line that can be restarted.
            EXPECT_TRUE(PlanRestart(program, row.proposed, RestartOptions{row.safeZ}).ok);
        }
    }
}

// The plunge to the restart's Z goes at the feed the program plunges with, and the cutting
// feed comes back after it.
TEST(Restart, PlungesAtTheProgramsPlungeFeed) {
    const Lines pocket = {
        "G21 G90 G17 G54",    // 1
        "G0 X0 Y0 Z5",        // 2
        "G1 Z-3.000 F200.0",  // 3: the plunge
        "G1 X50 F900",        // 4
        "Y20",                // 5
        "G0 Z5",              // 6
        "X10 Y10",            // 7
        "G1 Z-1 F150",        // 8: the next plunge, shallower
        "G1 X40 F900",        // 9
        "Y40",                // 10
    };
    // The G3 sinks from Z0 to Z-2 as it turns, so its F120 replaces the F300 of the straight
    // plunge.
    const Lines helix = {"G21 G90 G17", "G0 X0 Y0 Z5", "G1 Z0 F300", "G3 X0 Y0 Z-2 I5 J0 F120",
                         "G1 X20 F800", "Y10"};
    const Lines drilled = {"G21 G90 G54", "G0 X0 Y0 Z20", "G99 G81 X10 Y10 Z-5 R2 F80",
                           "G80",         "G0 Z2",        "G1 X30 F700",
                           "Y30"};
    // Z-1 is reached by a rapid, which has no feed to take over.
    const Lines noPlunge = {"G21 G90", "G0 X0 Y0 Z-1", "G1 X10 F900", "Y10"};
    // Z rises from -5 to -1 here, so F100 doesn't count as a plunge feed.
    const Lines upOnly = {"G21 G90", "G0 X0 Y0 Z-5", "G1 Z-1 F100", "G1 X10 F900", "Y10"};
    // F200 was meant in millimetres and would be a different speed after G20, so the F30
    // programmed since then is used.
    const Lines unitChange = {"G21 G90",       "G0 X0 Y0 Z5", "G1 Z-1 F200", "G20",
                              "G0 X1 Y1 Z0.2", "G1 X2 F30",   "Y2"};
    // The same holds for G95: F200 per minute can't be reused where feeds count per revolution.
    const Lines perRev = {"G21 G90 G94", "G0 X0 Y0 Z5", "G1 Z-1 F200", "G95 G1 X5 F0.2", "Y5"};
    const Lines unknownZ = {"G21 G90",    "G0 X0 Y0",   "T1 M06", "G43 H1",
                            "G1 Z-2 F90", "G1 X5 F600", "Y5"};
    const Lines toolChange = {"G21 G90", "G0 X0 Y0 Z5", "G1 Z-1 F90", "G1 X3 F600",
                              "T2 M06",  "G0 X5 Y5",    "X6"};
    struct Case {
        const char* name;
        // A reference, so the programs above must outlive the cases.
        const Lines& program;
        std::int64_t line;
        // Empty means that the feed is taken from the program.
        std::optional<double> plungeFeed;
        std::optional<double> safeZ;
        const char* plunge;    // the preamble's plunge, or null for none
        const char* lastLine;  // the preamble's last line
    };
    // When plunge and cut share one feed, no separate F line follows and the plunge itself is the
    // last line, as with the given feed of 900.
    const Case cases[] = {
        {"plunged at F200, cuts at F900", pocket, 5, {}, {}, "G1 Z-3.0 F200.0", "F900.0"},
        {"the last plunge before the line counts", pocket, 10, {}, {}, "G1 Z-1.0 F150.0", "F900.0"},
        {"the operator's plunge feed", pocket, 5, 50.0, {}, "G1 Z-3.0 F50.0", "F900.0"},
        {"a plunge feed equal to the cut's",
         pocket,
         5,
         900.0,
         {},
         "G1 Z-3.0 F900.0",
         "G1 Z-3.0 F900.0"},
        {"a helix down", helix, 6, {}, {}, "G1 Z-2.0 F120.0", "F800.0"},
        {"a drilling cycle feeds down", drilled, 7, {}, {}, "G1 Z2.0 F80.0", "F700.0"},
        {"no move down: the feed in force",
         noPlunge,
         4,
         {},
         {},
         "G1 Z-1.0 F900.0",
         "G1 Z-1.0 F900.0"},
        {"a feed move up is no plunge", upOnly, 5, {}, {}, "G1 Z-1.0 F900.0", "G1 Z-1.0 F900.0"},
        {"a unit change forgets the plunge feed",
         unitChange,
         7,
         {},
         {},
         "G1 Z0.2 F30.0",
         "G1 Z0.2 F30.0"},
        {"a feed mode change forgets it", perRev, 5, {}, {}, "G1 Z-1.0 F0.2", "G1 Z-1.0 F0.2"},
        {"down from an unknown Z is a plunge", unknownZ, 7, {}, {}, "G1 Z-2.0 F90.0", "F600.0"},
        {"no plunge with a safe Z: the feed all the same",
         toolChange,
         7,
         {},
         40.0,
         nullptr,
         "F600.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = Join(c.program, "\n");
        // The safe Z comes first in RestartOptions, the reverse of the field order in Case.
        const auto plan = PlanRestart(program, c.line, RestartOptions{c.safeZ, c.plungeFeed});
        ASSERT_TRUE(plan.ok) << plan.refusal;
        std::vector<std::string> lines;
        // Relies on each preamble line ending in a line feed: `at` then lands exactly on the size
        // after the last line and the loop stops.
        for (std::size_t at = 0; at < plan.preamble.size();) {
            const std::size_t end = plan.preamble.find('\n', at);
            std::string line = plan.preamble.substr(at, end - at);
            // Cuts off the length of the mark without comparing it; PlansFromTheTable checks the
            // mark's text.
            line.resize(line.size() - std::string(" (RESTART)").size());
            lines.push_back(line);
            at = end + 1;
        }
        // Also guards the call of back() below, which needs at least one line.
        ASSERT_GE(lines.size(), 2u) << plan.preamble;
        const auto plunge = std::find_if(
            lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("G1 Z"); });
        if (c.plunge) {
            ASSERT_NE(plunge, lines.end()) << plan.preamble;
            EXPECT_EQ(*plunge, c.plunge) << plan.preamble;
        } else {
            EXPECT_EQ(plunge, lines.end()) << plan.preamble;
        }
        EXPECT_EQ(lines.back(), c.lastLine) << plan.preamble;
    }
}

// The operator's plunge feed is a feed: above 0 and finite. It also allows a restart where the
// program has set no feed yet (the restart line brings its own).
TEST(Restart, PlungeFeedGivenIsChecked) {
    // F400 stands in the restart line itself, so no feed is known for the plunge to Z5 that comes
    // before it.
    const std::string program = Join({"G21 G90", "G0 X0 Y0 Z5", "G1 X10 F400"}, "\n");
    // Twice the maximum is refused here, while the maximum itself is accepted further down.
    for (const double feed : {0.0, -5.0, std::nan(""), HUGE_VAL, kMaxPlungeFeed * 2}) {
        const auto plan = PlanRestart(program, 3, RestartOptions{{}, feed});
        EXPECT_FALSE(plan.ok) << feed;
        EXPECT_NE(plan.refusal.find("plunge feed"), std::string::npos) << plan.refusal;
    }
    // Without a given feed the same restart is refused.
    EXPECT_FALSE(PlanRestart(program, 3).ok);
    EXPECT_TRUE(PlanRestart(program, 3, RestartOptions{{}, kMaxPlungeFeed}).ok);
    const auto given = PlanRestart(program, 3, RestartOptions{{}, 60.0});
    ASSERT_TRUE(given.ok) << given.refusal;
    EXPECT_NE(given.preamble.find("G1 Z5.0 F60.0 (RESTART)"), std::string::npos) << given.preamble;
}

TEST(Restart, StreamKeepsLeadingPercentAndCrLf) {
    const Lines lines = {"%", "G21 G90", "G0 X5 Y5 Z10 F300", "G1 Z-1", "X8", "M30", "%"};
    const std::string program = Join(lines, "\r\n");
    const auto plan = PlanRestart(program, 5);
    ASSERT_TRUE(plan.ok) << plan.refusal;
    EXPECT_TRUE(plan.keepsPercentLine);
    EXPECT_EQ(plan.startOffset, OffsetOf(lines, 5, "\r\n"));
    EXPECT_EQ(LineAtOffset(program, plan.startOffset), 5);
    EXPECT_EQ(RestartStream(program, plan),
              "%\r\n"
              "G21 (RESTART)\r\n"
              "G90 G0 Z10.0 (RESTART)\r\n"
              "G0 X5.0 Y5.0 (RESTART)\r\n"
              "G1 Z-1.0 F300.0 (RESTART)\r\n"
              "X8\r\nM30\r\n%\r\n");

    // The closing "%" after M30 is no place to restart.
    const auto last = PlanRestart(program, 7);
    EXPECT_FALSE(last.ok);
    EXPECT_NE(last.refusal.find("after the program's end (M30 in line 6)"), std::string::npos);
}

TEST(Restart, LineOneAndLinesOutOfRange) {
    const std::string program = "%\nG21\nG0 X0 Y0 Z5\n";
    const auto top = PlanRestart(program, 1);
    ASSERT_TRUE(top.ok);
    EXPECT_EQ(top.lines, 3);
    EXPECT_EQ(RestartStream(program, top), program);

    // One below the first line and one past the last; neither refusal proposes another line.
    for (const std::int64_t line : {0, 4}) {
        SCOPED_TRACE(line);
        const auto plan = PlanRestart(program, line);
        EXPECT_FALSE(plan.ok);
        EXPECT_FALSE(plan.refusal.empty());
        EXPECT_FALSE(plan.proposedLine);
    }
    EXPECT_NE(PlanRestart(program, 4).refusal.find("it has 3 lines"), std::string::npos);
    EXPECT_FALSE(PlanRestart("", 1).ok);
}

TEST(Restart, LineAtOffsetCountsEachLineEndOnce) {
    const std::string program = "G1\r\nX1\rY2\n\nZ3";  // CR LF, lone CR, LF, empty line, no end
    const std::vector<std::pair<std::size_t, std::int64_t>> cases = {
        {0, 1}, {2, 1},  {3, 1},  {4, 2},  {6, 2},  {7, 3},
        {9, 3}, {10, 4}, {11, 5}, {12, 5}, {13, 6}, {99, 6}};
    for (const auto& [offset, line] : cases)
        EXPECT_EQ(LineAtOffset(program, offset), line) << offset;
    // The last line counts although nothing ends it.
    EXPECT_EQ(PlanRestart(program, 1).lines, 5);
}

}  // namespace
}  // namespace ncferry::dnc
