// The toolpath of a part program, for a preview before it cuts: every move in a fixed-size
// record, the extents, the feed and rapid lengths, an estimated machining time and the problems
// found, each with its line. Reads ISO (Fanuc-style) milling programs; nothing in a program,
// however broken, makes it fail: what it cannot follow becomes a problem.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ncferry::gcode {

enum class Unit : std::uint8_t { Mm, Inch };

enum class MoveKind : std::uint8_t {
    Rapid,       // G0, and the rapids of drilling cycles
    Feed,        // G1
    ArcCw,       // G2 (a helix when the third axis changes)
    ArcCcw,      // G3
    Drill,       // a hole of a drilling cycle: start at the R plane, end at the bottom
    Home,        // G28: marked at its intermediate point (markers from here on)
    Machine,     // G53: marked where the tool was; machine positions are unknown here
    SubCall,     // M98 (marked, not followed) and M99
    ToolChange,  // M06
};

enum class Plane : std::uint8_t { XY, ZX, YZ };  // G17, G18, G19

struct Point {
    float x = 0, y = 0, z = 0;
    bool operator==(const Point&) const = default;
};

// Move flags.
inline constexpr std::uint8_t kBadArc = 1;       // its end is not on its circle: drawn straight
inline constexpr std::uint8_t kNoFeed = 2;       // a feed move without a feed rate
inline constexpr std::uint8_t kBlockDelete = 4;  // its line starts with "/"

// Positions are kept in whole steps of the finest least increment controls use, 0.0001 mm
// (0.00001 in): a position reached by adding increments is then the same as one given directly.
inline constexpr double kStepsPerMm = 1e4;
inline constexpr double kStepsPerInch = 1e5;

// Work offsets: 0..5 are G54..G59, 6 on are G54.1 P1 to P300.
inline constexpr std::uint16_t kExtendedOrigin = 6;
inline constexpr std::size_t kOriginCount = kExtendedOrigin + 300;

struct Move {
    Point start;
    Point end;
    // Arcs: the centre, its coordinate along the plane's normal that of the start. Drill: the
    // level the tool goes back to (G98 initial level or G99 R plane) in z.
    Point centre;
    float feed = 0;          // programmed feed rate (unit per minute), 0 for rapids and markers
    std::uint32_t line = 0;  // line of the program, from 1
    MoveKind kind = MoveKind::Rapid;
    Plane plane = Plane::XY;
    std::uint8_t flags = 0;
    std::uint16_t origin = 0;
    std::uint16_t tool = 0;
};
static_assert(sizeof(Move) <= 64);

// A move that moves, not a marker.
inline bool IsMotion(const Move& m) { return m.kind < MoveKind::Home; }

struct Extents {
    Point min, max;
    bool empty = true;
    void Add(const Point& p);
};

struct Problem {
    std::int64_t line = 0;
    std::string text;
    bool operator==(const Problem&) const = default;
};

struct InterpretOptions {
    // Rapid traverse rate in mm per minute, for the time estimate (at least 1).
    double rapidMmPerMin = 10000;
    // Problems kept; the rest are counted only (a file that is no program has one per line).
    std::size_t maxProblems = 1000;
    // Moves kept: drilling repeats (K up to 9999 a line) could otherwise make a small file
    // take all memory. The drawing stops there, with a problem said.
    std::size_t maxMoves = 8'000'000;
};

struct Toolpath {
    std::vector<Move> moves;  // motions and markers
    std::size_t motions = 0;  // of the moves, those that move (IsMotion)
    // Of every coordinate and length here: the program's first G20/G21 (moves before it are in
    // the default mm, converted).
    Unit unit = Unit::Mm;
    Extents extents;       // of the moves, arcs by their true extent
    double feedLength = 0;
    double rapidLength = 0;
    double seconds = 0;  // estimated: feeds as programmed, rapids at the rapid rate, dwells
    std::int64_t lines = 0;
    bool cut = false;  // the moves stopped at maxMoves
    std::vector<Problem> problems;
    std::int64_t problemsNotKept = 0;
    std::bitset<kOriginCount> originsUsed;  // origin n was in effect for a move
    int toolChanges = 0;
};

Toolpath Interpret(std::string_view program, const InterpretOptions& options = {});

// Arcs: the signed sweep in radians (counter-clockwise positive, seen from the plane's
// normal), its radius, and the point at fraction t (0..1) of the way.
double ArcSweep(const Move& m);
double ArcRadius(const Move& m);
Point ArcPoint(const Move& m, double t);

// The points of one arc, its sweep and radius worked out once: ArcPoint for many t.
class ArcWalk {
  public:
    explicit ArcWalk(const Move& m);
    Point At(double t) const;
    double Sweep() const { return sweep_; }
    double Radius() const { return radius_; }

  private:
    Move m_;
    int u_, v_, w_;
    double sweep_, radius_, start_;
};
inline bool IsArc(const Move& m) {
    return (m.kind == MoveKind::ArcCw || m.kind == MoveKind::ArcCcw) && !(m.flags & kBadArc);
}

std::string_view UnitName(Unit unit);  // "mm", "in"
// "G54" .. "G59", "G54.1 P1" ...
std::string OriginName(std::uint16_t origin);
// The names of the origins the moves used, in order.
std::vector<std::string> OriginsUsed(const Toolpath& t);

}  // namespace ncferry::gcode
