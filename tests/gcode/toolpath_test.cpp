// The toolpath of small programs: every move, the extents, the lengths and the problems.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "gcode/block.h"
#include "gcode/toolpath.h"

namespace ncferry::gcode {
namespace {

using K = MoveKind;

// A move as the table wants it. SmallPrograms compares it field by field instead of with ==, so
// that coordinates get a tolerance and a centre can be left out.
struct ExpectedMove {
    K kind;
    Point start, end;
    std::uint32_t line;
    // Left empty, the centre is not compared at all. Drill rows give here the point the cycle
    // returns to: Z2 under G99, Z20 under G98.
    std::optional<Point> centre = std::nullopt;
    // Compared even when a row leaves it out, so the default 0 also asserts that no flag such as
    // kNoFeed was raised.
    std::uint8_t flags = 0;
};

// A row of the table. The rows fill it by position, so the order of the fields matters, and the
// two with defaults have to stay last.
struct Case {
    const char* name;
    const char* program;
    std::vector<ExpectedMove> moves;
    // The box holds the first move's start and the bulge of arcs, not just the ends. The long arc
    // by R-10 turns about (0, 10) with radius 10, so it reaches X-10 and Y20.
    Point min, max;
    // In the unit of the toolpath, so 1.15 in the inch row is inches. Drilling counts as feed:
    // three holes of 14 make the 42 of the drilling row.
    double feedLength, rapidLength;
    // Left out, the row asserts that the program raises no problem.
    std::vector<Problem> problems = {};
    // One unit for the whole toolpath: where G20 comes after a move in mm, that move is expected
    // converted, X25.4 as 1.
    Unit unit = Unit::Mm;
};

// A full turn in radians: times a radius it gives the length of a circle, and 10 * kTau / 4 is a
// quarter arc of radius 10, about 15.7.
constexpr double kTau = 2 * std::numbers::pi;

// The square has to stay the first row, because EstimatedTime takes its program by index. Its
// lengths by hand: feed 7 down and four sides of 50 are 207, rapids 5 up and 52 up are 57.
const std::vector<Case> kCases = {
    {"square (the simulator's O0001)",
     "%\r\nO0001 (SQUARE 50)\r\nG21 G90 G17\r\nT1 M06\r\nG00 X0 Y0 Z5.0\r\nM03 S3000\r\n"
     "G01 Z-2.0 F150\r\nG01 X50.0 F400\r\nY50.0\r\nX0\r\nY0\r\nG00 Z50.0\r\nM30\r\n%\r\n",
     {{K::ToolChange, {0, 0, 0}, {0, 0, 0}, 4},
      {K::Rapid, {0, 0, 0}, {0, 0, 5}, 5},
      {K::Feed, {0, 0, 5}, {0, 0, -2}, 7},
      {K::Feed, {0, 0, -2}, {50, 0, -2}, 8},
      {K::Feed, {50, 0, -2}, {50, 50, -2}, 9},
      {K::Feed, {50, 50, -2}, {0, 50, -2}, 10},
      {K::Feed, {0, 50, -2}, {0, 0, -2}, 11},
      {K::Rapid, {0, 0, -2}, {0, 0, 50}, 12}},
     {0, 0, -2}, {50, 50, 50}, 207, 57},
    {"full circle by I and J",
     "G21 G90 G17 F100\nG0 X10 Y0 Z0\nG2 X10 Y0 I-10 J0\n",
     {{K::Rapid, {0, 0, 0}, {10, 0, 0}, 2}, {K::ArcCw, {10, 0, 0}, {10, 0, 0}, 3, Point{0, 0, 0}}},
     {-10, -10, 0}, {10, 10, 0}, 10 * kTau, 10},
    {"full circle by I alone, counter-clockwise",
     "G0 X5 Y5\nG3 I5 F100\n",
     {{K::Rapid, {0, 0, 0}, {5, 5, 0}, 1}, {K::ArcCcw, {5, 5, 0}, {5, 5, 0}, 2, Point{10, 5, 0}}},
     {0, 0, 0}, {15, 10, 0}, 5 * kTau, std::hypot(5.0, 5.0)},
    {"quarter arcs by R, short and long",
     "G0 X0 Y0\nG2 X10 Y10 R10 F100\nG0 X0 Y0\nG2 X10 Y10 R-10\n",
     {{K::Rapid, {0, 0, 0}, {0, 0, 0}, 1},
      {K::ArcCw, {0, 0, 0}, {10, 10, 0}, 2, Point{10, 0, 0}},
      {K::Rapid, {10, 10, 0}, {0, 0, 0}, 3},
      {K::ArcCw, {0, 0, 0}, {10, 10, 0}, 4, Point{0, 10, 0}}},
     {-10, 0, 0}, {10, 20, 0}, 10 * kTau / 4 + 10 * kTau * 3 / 4, std::hypot(10.0, 10.0)},
    {"helix: a full turn down 5",
     "G17 G0 X10 Y0 Z0\nG3 X10 Y0 Z-5 I-10 J0 F100\n",
     {{K::Rapid, {0, 0, 0}, {10, 0, 0}, 1}, {K::ArcCcw, {10, 0, 0}, {10, 0, -5}, 2, Point{0, 0, 0}}},
     {-10, -10, -5}, {10, 10, 0}, std::hypot(10 * kTau, 5.0), 10},
    {"arc in the ZX plane",
     "G18 G0 X0 Z0\nG2 X10 Z10 K10 F100\n",
     {{K::Rapid, {0, 0, 0}, {0, 0, 0}, 1}, {K::ArcCw, {0, 0, 0}, {10, 0, 10}, 2, Point{0, 0, 10}}},
     {0, 0, 0}, {10, 0, 10}, 10 * kTau / 4, 0},
    {"drilling cycle: G99 to the R plane, G98 to the initial level",
     "G21 G90 G54 G0 X10 Y10 Z20\nG99 G81 Z-12 R2 F120\nX30\nG98 Y30\nG80\n",
     {{K::Rapid, {0, 0, 0}, {10, 10, 20}, 1},
      {K::Rapid, {10, 10, 20}, {10, 10, 2}, 2},
      {K::Drill, {10, 10, 2}, {10, 10, -12}, 2, Point{10, 10, 2}},
      {K::Rapid, {10, 10, -12}, {10, 10, 2}, 2},
      {K::Rapid, {10, 10, 2}, {30, 10, 2}, 3},
      {K::Drill, {30, 10, 2}, {30, 10, -12}, 3, Point{30, 10, 2}},
      {K::Rapid, {30, 10, -12}, {30, 10, 2}, 3},
      {K::Rapid, {30, 10, 2}, {30, 30, 2}, 4},
      {K::Drill, {30, 30, 2}, {30, 30, -12}, 4, Point{30, 30, 20}},
      {K::Rapid, {30, 30, -12}, {30, 30, 20}, 4}},
     {0, 0, -12}, {30, 30, 20}, 42, std::hypot(10.0, 10.0, 20.0) + 18 + 14 + 20 + 14 + 20 + 32},
    {"inch program",
     "G20 G90 G0 X1 Y1 Z0.1\nG1 Z-0.05 F10\nX2\n",
     {{K::Rapid, {0, 0, 0}, {1, 1, 0.1f}, 1},
      {K::Feed, {1, 1, 0.1f}, {1, 1, -0.05f}, 2},
      {K::Feed, {1, 1, -0.05f}, {2, 1, -0.05f}, 3}},
     {0, 0, -0.05f}, {2, 1, 0.1f}, 1.15, std::hypot(1.0, 1.0, 0.1), {}, Unit::Inch},
    {"incremental, then absolute",
     "G21 G91 G0 X10 Y10\nG1 X5 F100\nY5\nG90 X0 Y0\n",
     {{K::Rapid, {0, 0, 0}, {10, 10, 0}, 1},
      {K::Feed, {10, 10, 0}, {15, 10, 0}, 2},
      {K::Feed, {15, 10, 0}, {15, 15, 0}, 3},
      {K::Feed, {15, 15, 0}, {0, 0, 0}, 4}},
     {0, 0, 0}, {15, 15, 0}, 10 + std::hypot(15.0, 15.0), std::hypot(10.0, 10.0)},
    {"an arc whose end is off its circle",
     "G0 X0 Y0\nG2 X10.1 Y0 I5 J0 F100\n",
     {{K::Rapid, {0, 0, 0}, {0, 0, 0}, 1}, {K::ArcCw, {0, 0, 0}, {10.1f, 0, 0}, 2, Point{0, 0, 0}, kBadArc}},
     {0, 0, 0}, {10.1f, 0, 0}, 10.1, 0,
     {{2, "arc end is not on its circle: radius 5 at the start, 5.1 at the end; drawn straight"}}},
    {"an R smaller than half the way",
     "G2 X30 R10 F100\n",
     {{K::ArcCw, {0, 0, 0}, {30, 0, 0}, 1, Point{0, 0, 0}, kBadArc}},
     {0, 0, 0}, {30, 0, 0}, 30, 0,
     {{1, "arc radius R10 is less than half the distance to its end (15); drawn straight"}}},
    {"an unknown word, a rotary axis, a missing feed",
     "G0 X1 U2\nG1 X5 A90\nG1 Y4\n",
     {{K::Rapid, {0, 0, 0}, {1, 0, 0}, 1},
      {K::Feed, {1, 0, 0}, {5, 0, 0}, 2, std::nullopt, kNoFeed},
      {K::Feed, {5, 0, 0}, {5, 4, 0}, 3, std::nullopt, kNoFeed}},
     {0, 0, 0}, {5, 4, 0}, 8, 1,
     {{1, "unknown word U2"}, {2, "rotary axis A is not drawn"}, {2, "feed move without a feed rate (F)"}}},
    {"markers: home, machine, subprogram, tool change; block delete; macro line; end",
     "G0 X10 Y10\nG91 G28 Z0\nG90 G53 X0 Y0\nM98 P1000\nT5 M6\n/G1 X20 F50\n#1=5\nM30\nG0 X99\n",
     {{K::Rapid, {0, 0, 0}, {10, 10, 0}, 1},
      {K::Home, {10, 10, 0}, {10, 10, 0}, 2},
      {K::Machine, {10, 10, 0}, {10, 10, 0}, 3},
      {K::SubCall, {10, 10, 0}, {10, 10, 0}, 4},
      {K::ToolChange, {10, 10, 0}, {10, 10, 0}, 5},
      {K::Feed, {10, 10, 0}, {20, 10, 0}, 6, std::nullopt, kBlockDelete}},
     {0, 0, 0}, {20, 10, 0}, 10, std::hypot(10.0, 10.0),
     {{7, "line not read: a macro statement"}}},
    // Faults an independent interpreter found, each its smallest program.
    {"a full circle whose start was reached by an incremental move",
     "G21 G90 G17\nG0 X0 Y48.526\nG91 G0 Y-34.775\nG90 G3 X0 Y13.751 I5 J0 F100\n",
     {{K::Rapid, {0, 0, 0}, {0, 48.526f, 0}, 2},
      {K::Rapid, {0, 48.526f, 0}, {0, 13.751f, 0}, 3},
      {K::ArcCcw, {0, 13.751f, 0}, {0, 13.751f, 0}, 4, Point{5, 13.751f, 0}}},
     {0, 0, 0}, {10, 48.526f, 0}, 5 * kTau, 48.526 + 34.775},
    {"G10 sets data and moves nothing",
     "G10 L2 P2 X-160 Y0 Z-230\nG0 X1\n",
     {{K::Rapid, {0, 0, 0}, {1, 0, 0}, 2}},
     {0, 0, 0}, {1, 0, 0}, 0, 1,
     {{1, "data setting (G10) is not followed"}}},
    {"lines not followed draw nothing and set no feed",
     "G65 P9010 X99. Y99. F5\nG31 X50\nG1 X1\n",
     {{K::Feed, {0, 0, 0}, {1, 0, 0}, 3, std::nullopt, kNoFeed}},
     {0, 0, 0}, {1, 0, 0}, 1, 0,
     {{1, "a macro call (G65) is not followed"},
      {2, "unknown G code G31; its line is not drawn"},
      {3, "feed move without a feed rate (F)"}}},
    {"boring feeds out to the R plane (then G98 rapids up); G86 rapids out",
     "G0 Z20\nG99 G85 X10 Y0 Z-5 R2 F100\nG98 G89 X20 P500\nG86 X40\nG80\n",
     {{K::Rapid, {0, 0, 0}, {0, 0, 20}, 1},
      {K::Rapid, {0, 0, 20}, {10, 0, 20}, 2},
      {K::Rapid, {10, 0, 20}, {10, 0, 2}, 2},
      {K::Drill, {10, 0, 2}, {10, 0, -5}, 2, Point{10, 0, 2}},
      {K::Feed, {10, 0, -5}, {10, 0, 2}, 2},
      {K::Rapid, {10, 0, 2}, {20, 0, 2}, 3},
      {K::Drill, {20, 0, 2}, {20, 0, -5}, 3, Point{20, 0, 20}},
      {K::Feed, {20, 0, -5}, {20, 0, 2}, 3},
      {K::Rapid, {20, 0, 2}, {20, 0, 20}, 3},
      {K::Rapid, {20, 0, 20}, {40, 0, 20}, 4},
      {K::Rapid, {40, 0, 20}, {40, 0, 2}, 4},
      {K::Drill, {40, 0, 2}, {40, 0, -5}, 4, Point{40, 0, 20}},
      {K::Rapid, {40, 0, -5}, {40, 0, 20}, 4}},
     {0, 0, -5}, {40, 0, 20}, 35, 139},
    {"a move before G20 is in the default mm",
     "G0 X25.4 Y0\nG20\nG1 X2 F10\n",
     {{K::Rapid, {0, 0, 0}, {1, 0, 0}, 1}, {K::Feed, {1, 0, 0}, {2, 0, 0}, 3}},
     {0, 0, 0}, {2, 0, 0}, 1, 1, {}, Unit::Inch},
    {"the program ends at its closing %",
     "%\nG0 X10\n%\nG0 X100\n",
     {{K::Rapid, {0, 0, 0}, {10, 0, 0}, 2}},
     {0, 0, 0}, {10, 0, 0}, 0, 10},
    {"a dwell, then the move its line names; axis words of a dwell alone",
     "G04 P.001 G0 X1 Y1\nG4 X2 Y3\n",
     {{K::Rapid, {0, 0, 0}, {1, 1, 0}, 1}},
     {0, 0, 0}, {1, 1, 0}, 0, std::hypot(1.0, 1.0),
     {{2, "axis words on a dwell (G4) without G0, G1, G2 or G3 are not followed"}}},
};

TEST(Toolpath, SmallPrograms) {
    for (const Case& c : kCases) {
        // Names the row in a failure message, since every row runs through the same lines below.
        SCOPED_TRACE(c.name);
        const Toolpath t = Interpret(c.program);
        EXPECT_EQ(t.unit, c.unit);
        // The loop below indexes both lists by the same i, so a different count has to stop here.
        // An ASSERT leaves the whole test, so the rows after a failing one are not run.
        ASSERT_EQ(t.moves.size(), c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE("move " + std::to_string(i));
            const Move& m = t.moves[i];
            const ExpectedMove& e = c.moves[i];
            EXPECT_EQ(m.kind, e.kind);
            EXPECT_EQ(m.line, e.line);
            EXPECT_EQ(m.flags, e.flags);
            // Start and end get the same three checks. Coordinates written as decimals are rounded
            // when stored as floats, hence the tolerance.
            for (const auto& [got, want] : {std::pair{m.start, e.start}, std::pair{m.end, e.end}}) {
                EXPECT_NEAR(got.x, want.x, 1e-4);
                EXPECT_NEAR(got.y, want.y, 1e-4);
                EXPECT_NEAR(got.z, want.z, 1e-4);
            }
            if (e.centre) {
                EXPECT_NEAR(m.centre.x, e.centre->x, 1e-4);
                EXPECT_NEAR(m.centre.y, e.centre->y, 1e-4);
                EXPECT_NEAR(m.centre.z, e.centre->z, 1e-4);
            }
        }
        // Each row has at least one move, so the box must hold something before its corners are
        // compared.
        ASSERT_FALSE(t.extents.empty);
        EXPECT_NEAR(t.extents.min.x, c.min.x, 1e-4);
        EXPECT_NEAR(t.extents.min.y, c.min.y, 1e-4);
        EXPECT_NEAR(t.extents.min.z, c.min.z, 1e-4);
        EXPECT_NEAR(t.extents.max.x, c.max.x, 1e-4);
        EXPECT_NEAR(t.extents.max.y, c.max.y, 1e-4);
        EXPECT_NEAR(t.extents.max.z, c.max.z, 1e-4);
        // Tighter than the coordinates: near 50 a float can be off by about 2e-6, so lengths added
        // up from rounded positions could miss this.
        EXPECT_NEAR(t.feedLength, c.feedLength, 1e-6);
        EXPECT_NEAR(t.rapidLength, c.rapidLength, 1e-6);
        // Compares line, text and order, so rewording a message in the interpreter means changing
        // the rows here too.
        EXPECT_EQ(t.problems, c.problems);
    }
}

// Feeds as programmed, rapids at the rapid rate, dwells; feed per revolution from the speed.
TEST(Toolpath, EstimatedTime) {
    // 7 mm at 150 and 200 mm at 400 mm/min, 57 mm of rapids at 10,000 mm/min.
    const Toolpath square = Interpret(kCases[0].program);
    // Length over feed gives minutes, times 60 seconds: 2.8 + 30 + 0.342 = 33.142 s. The tool
    // change and the spindle start in the program add nothing.
    EXPECT_NEAR(square.seconds, (7.0 / 150 + 200.0 / 400 + 57.0 / 10000) * 60, 1e-9);
    InterpretOptions slow;
    // Changes just the rapids' share, from 0.342 s to 3.42 s; the feed moves keep their programmed
    // rates.
    slow.rapidMmPerMin = 1000;
    EXPECT_NEAR(Interpret(kCases[0].program, slow).seconds, (7.0 / 150 + 200.0 / 400 + 57.0 / 1000) * 60, 1e-9);
    // 0.1 mm per turn at 1,000 turns a minute over 50 mm: 30 s; a dwell of 2.5 s.
    EXPECT_NEAR(Interpret("G95 S1000 F0.1\nG1 X50\nG4 P2500\n").seconds, 32.5, 1e-9);
    EXPECT_EQ(Interpret("G95 F0.1\nG1 X50\n").problems,
              (std::vector<Problem>{{2, "feed per revolution (G95) without a spindle speed (S)"}}));
    // Inch: 1 in at 10 in/min.
    EXPECT_NEAR(Interpret("G20 G1 X1 F10\n").seconds, 6, 1e-9);
    // Tapping goes out at feed: 2 x 7 mm at 100 mm/min, 28 mm of rapids.
    EXPECT_NEAR(Interpret("G0 Z20\nM3 S500\nG99 G84 X10 Y0 Z-5 R2 F100\n").seconds,
                (14.0 / 100 + 48.0 / 10000) * 60, 1e-9);
    // A dwell of a microsecond (P in milliseconds) and one of 2 s (X in seconds).
    EXPECT_NEAR(Interpret("G04 P.001 G0 X1 Y1\nG4 X2\n").seconds, 1e-6 + 2 + std::hypot(1.0, 1.0) / 10000 * 60, 1e-9);
}

// Positions are whole increments, as on a control: 4000 steps of 0.0025 mm end exactly at 10,
// so the arc from there back to 10 is a full circle; so in inches.
TEST(Toolpath, PositionsInWholeIncrements) {
    // The increment is tried in both units, as 0.0025 has no exact binary form and a sum of 4000
    // rounded steps would drift from 10.
    for (const char* unit : {"G21", "G20"}) {
        SCOPED_TRACE(unit);
        std::string program = std::string(unit) + " G91 G1 F100\n";
        for (int i = 0; i < 4000; ++i) program += "X0.0025\n";
        program += "G90 G2 X10 I-5\n";
        const Toolpath t = Interpret(program);
        ASSERT_EQ(t.moves.size(), 4001u);
        // Compared exactly, without a tolerance, since a near miss is the very fault looked for.
        EXPECT_EQ(t.moves.back().start, t.moves.back().end);
        // The straight way of 10 and a circle of radius 5, about 41.416; a circle lost to drift
        // would leave about 10.
        EXPECT_NEAR(t.feedLength, 10 + 5 * kTau, 1e-6);
        EXPECT_TRUE(t.problems.empty());
    }
}

// Work offsets are drawn as origins of their own; the toolpath says which were used.
TEST(Toolpath, WorkOffsetsAndTools) {
    // Each of the seven lines gives one move, the tool change included, so moves[i] comes from
    // line i + 1.
    const Toolpath t = Interpret("G54 G0 X1\nG55 X2\nG54.1 P3 X3\nT7 M06\nG1 X4 F100\nG54.1 P300 X5\nG54.1 P301 X6\n");
    ASSERT_EQ(t.moves.size(), 7u);
    EXPECT_EQ(t.moves[0].origin, 0);
    EXPECT_EQ(t.moves[1].origin, 1);
    // Extended offsets are numbered from P less one: P3 is kExtendedOrigin + 2, and P300, the
    // highest taken, is kExtendedOrigin + 299.
    EXPECT_EQ(t.moves[2].origin, kExtendedOrigin + 2);
    // Each offset is listed once, though the last two moves both carry P300.
    EXPECT_EQ(OriginsUsed(t), (std::vector<std::string>{"G54", "G55", "G54.1 P3", "G54.1 P300"}));
    EXPECT_EQ(t.moves[5].origin, kExtendedOrigin + 299);
    EXPECT_EQ(t.moves[6].origin, kExtendedOrigin + 299);  // P301 is refused: the offset stays
    // The refused P301 costs a problem but not the move: X6 is still among the seven.
    EXPECT_EQ(t.problems, (std::vector<Problem>{{7, "G54.1 without a work offset number P from 1 to 300"}}));
    EXPECT_EQ(OriginName(1), "G55");
    EXPECT_EQ(OriginName(kExtendedOrigin + 2), "G54.1 P3");
    EXPECT_EQ(t.moves[4].tool, 7);
    EXPECT_EQ(t.toolChanges, 1);
}

// Arcs are drawn from their records: the sweep's sign and size, and points along them.
TEST(Toolpath, ArcPoints) {
    // A quarter turn from (10, 0) to (0, 10) and back, both about the origin, the first with its
    // centre given by I, the second by R.
    const Toolpath t = Interpret("G0 X10\nG3 Y10 X0 I-10 F100\nG2 X10 Y0 R10\n");
    ASSERT_EQ(t.moves.size(), 3u);
    // Counter-clockwise sweeps are positive and clockwise ones negative, so the way back below is
    // -pi/2.
    EXPECT_NEAR(ArcSweep(t.moves[1]), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(ArcRadius(t.moves[1]), 10, 1e-6);
    // The second argument is the fraction of the sweep: half of 90 degrees is 45, so the point is
    // about (7.071, 7.071).
    const Point half = ArcPoint(t.moves[1], 0.5);
    EXPECT_NEAR(half.x, 10 * std::cos(std::numbers::pi / 4), 1e-4);
    EXPECT_NEAR(half.y, 10 * std::sin(std::numbers::pi / 4), 1e-4);
    EXPECT_NEAR(ArcSweep(t.moves[2]), -std::numbers::pi / 2, 1e-6);
    // At fraction 1 the point has to equal the stored end exactly; one worked out by sine and
    // cosine could differ in its last digits.
    EXPECT_EQ(ArcPoint(t.moves[2], 1), t.moves[2].end);
}

// Lines end at LF, CR LF or a lone CR; text after the last end is a line too.
TEST(Toolpath, LinesAndTheirEnds) {
    // An end at the very end of the text opens no further line, and CR LF counts once: "\n\r\n\r"
    // is LF, CR LF, CR, so 3. The last text is built with its length because it holds a zero byte,
    // which would otherwise cut it short; that byte ends no line.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"", 0}, {"A", 1}, {"A\n", 1}, {"A\r\n", 1}, {"\r\r", 2}, {"A\rB\nC\r\nD", 4}, {"\n\r\n\r", 3},
        {"G0 X1\r\n\r\nG1 X2", 3}, {std::string("A\0\nB", 4), 2}};
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CountLines(text), lines);
        // The interpreter must agree with CountLines, or line numbers in moves and problems would
        // not match the text.
        EXPECT_EQ(Interpret(text).lines, lines);
    }
    // By index: A 0, B 1, CR 2, C 3, LF 4, D 5; the size is 6.
    const std::string_view p = "AB\rC\nD";
    EXPECT_EQ(TextEnd(p, 0), 2u);
    // NextLine is given the index of the line's end, as TextEnd returns it, and steps over it.
    EXPECT_EQ(NextLine(p, 2), 3u);
    EXPECT_EQ(TextEnd(p, 3), 4u);
    // The last line has no end of its own, so its text ends at the size; starting at the size
    // itself is allowed and gives the size back.
    EXPECT_EQ(TextEnd(p, 5), 6u);
    EXPECT_EQ(TextEnd(p, 6), 6u);
}

// Whatever the bytes, the result is moves and problems: a file that is no program, changes of
// unit in mid-program, problems beyond the number kept.
TEST(Toolpath, NeverFailsAndBoundsItsProblems) {
    std::string junk;
    // Two lines each time round, so 6000 lines in all.
    for (int i = 0; i < 3000; ++i) junk += "\x01\xff garbage (unclosed\nQ\n";
    InterpretOptions o;
    o.maxProblems = 10;
    const Toolpath t = Interpret(junk, o);
    EXPECT_EQ(t.problems.size(), 10u);
    // Problems past the limit are counted instead of stored. The limit does not stop the reading,
    // as the full line count below shows.
    EXPECT_GT(t.problemsNotKept, 0);
    EXPECT_EQ(t.lines, 6000);

    // Drilling repeats cannot make a few lines take all memory.
    InterpretOptions few;
    few.maxMoves = 1000;
    // The two lines ask for nearly 20,000 holes, each of several moves, so the limit is reached
    // within the first line.
    const Toolpath repeats = Interpret("G91 G81 X1 Z-1 R-1 F100 K9999\nG81 Y1 K9999\n", few);
    EXPECT_EQ(repeats.moves.size(), 1000u);
    EXPECT_TRUE(repeats.cut);
    // Lines are counted to the end of the text even though the moves were cut on the first.
    EXPECT_EQ(repeats.lines, 2);
    // The cut is reported once, not again for the second line. ASSERT, because the next line reads
    // the first problem.
    ASSERT_EQ(repeats.problems.size(), 1u);
    EXPECT_EQ(repeats.problems[0].text, "more than 1000 moves: the drawing stops here");

    // Metric program, an inch line in the middle: its words are taken as inches.
    const Toolpath mixed = Interpret("G21 G0 X10\nG20 X1\nG21 X5\n");
    ASSERT_EQ(mixed.moves.size(), 3u);
    EXPECT_EQ(mixed.unit, Unit::Mm);
    // X1 on the G20 line is one inch, stored as 25.4 in the toolpath's mm.
    EXPECT_NEAR(mixed.moves[1].end.x, 25.4, 1e-4);
    // X5 is absolute and in mm again, so the move ends at 5, whatever unit the line before used.
    EXPECT_NEAR(mixed.moves[2].end.x, 5, 1e-4);
}

}  // namespace
}  // namespace ncferry::gcode
