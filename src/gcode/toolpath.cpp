#include "gcode/toolpath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "gcode/block.h"

namespace ncferry::gcode {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kMmPerInch = 25.4;

using Vec = std::array<double, 3>;

Point ToPoint(const Vec& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

Vec ToVec(const Point& p) { return {p.x, p.y, p.z}; }

// The axes of a plane: u and v span it (counter-clockwise from u to v seen from the normal),
// w is the normal. The centre words that go with u and v.
struct PlaneAxes {
    int u, v, w;
    char cu, cv;
};

PlaneAxes AxesOf(Plane p) {
    switch (p) {
        case Plane::ZX:
            return {2, 0, 1, 'K', 'I'};
        case Plane::YZ:
            return {1, 2, 0, 'J', 'K'};
        case Plane::XY:
            break;
    }
    return {0, 1, 2, 'I', 'J'};
}

// An angle brought into [0, 2 pi).
double Wrap(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

double SweepOf(bool clockwise, double u0, double v0, double u1, double v1, double cu, double cv,
               bool full) {
    if (full) return clockwise ? -kTwoPi : kTwoPi;
    const double a0 = std::atan2(v0 - cv, u0 - cu);
    const double a1 = std::atan2(v1 - cv, u1 - cu);
    double sweep = clockwise ? -Wrap(a0 - a1) : Wrap(a1 - a0);
    // Start and end on one point only by rounding: a whole turn, as the programmer meant.
    if (sweep == 0) sweep = clockwise ? -kTwoPi : kTwoPi;
    return sweep;
}

// The letters of words read: one bit per letter, as in Block.
constexpr std::uint32_t Letters(std::string_view letters) {
    std::uint32_t bits = 0;
    for (const char c : letters) bits |= 1u << (c - 'A');
    return bits;
}
constexpr std::uint32_t kKnownLetters = Letters("NGMTSFXYZIJKRPQLHDO");

bool IsCycle(int g) {
    return g == 730 || g == 740 || g == 760 || (g >= 810 && g <= 890 && g % 10 == 0);
}

// Codes read as they stand and drawn without a change: compensation, exact stop, cancels of
// what is not followed.
bool IgnoredG(int g) {
    switch (g) {
        case 90: case 110: case 150: case 400: case 410: case 420: case 430: case 440:
        case 490: case 500: case 610: case 620: case 630: case 640: case 670: case 690: case 800:
        case 901: case 911:
            return true;
        default:
            return false;
    }
}

// Codes not followed. The axis words of their lines are their data, not a move: such a line
// moves nothing here.
const char* NotFollowedG(int g) {
    switch (g) {
        case 100: return "data setting (G10) is not followed";
        case 160: return "polar coordinates (G16) are not followed; drawn as programmed";
        case 510: return "scaling (G51) is not followed; drawn unscaled";
        case 520: return "a local coordinate system (G52) is not followed";
        case 650: return "a macro call (G65) is not followed";
        case 660: case 661: return "a modal macro call (G66) is not followed";
        case 680: return "rotation (G68) is not followed; drawn unrotated";
        case 920: return "a coordinate shift (G92) is not followed";
        default: return nullptr;
    }
}

// Cycles that come back out of the hole at feed, to the R plane: boring (G85, G89) and tapping
// (G84, G74), whose spindle turns back at the bottom.
bool FeedsOut(int cycle) { return cycle == 740 || cycle == 840 || cycle == 850 || cycle == 890; }

// A "%" line: the tape's start or end mark.
bool TapeMark(std::string_view line) {
    for (const char c : line) {
        if (c == '%') return true;
        if (c != ' ' && c != '\t') return false;
    }
    return false;
}

// At most 4 decimals, trailing zeros dropped.
std::string Number(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

class Interpreter {
  public:
    Interpreter(const InterpretOptions& options, Toolpath& out) : options_(options), out_(out) {}

    void Run(std::string_view program) {
        // A move or a few per line at most, drilling cycles aside.
        out_.moves.reserve(std::min(static_cast<std::size_t>(CountLines(program)), options_.maxMoves));
        Block b;
        std::size_t pos = 0;
        bool started = false;  // a line of words was read: the next "%" closes the program
        while (pos < program.size() && !ended_ && !out_.cut) {
            ++line_;
            const std::size_t end = TextEnd(program, pos);
            const std::string_view text = program.substr(pos, end - pos);
            pos = NextLine(program, end);
            if (TapeMark(text)) {
                ended_ = started;
                continue;
            }
            ParseBlock(text, b);
            started = started || !b.Empty() || b.unreadable != nullptr;
            Execute(b);
        }
        if (ended_ || out_.cut) line_ += CountLines(program.substr(pos));
        out_.lines = line_;
        out_.unit = unit_;
    }

  private:
    void Problem(std::string text) {
        if (Keeps()) out_.problems.push_back({line_, std::move(text)});
    }

    // Whether a problem now is kept; one that is not is only counted. Texts that take work to
    // make are made only when kept: a file of junk has a problem on every line.
    bool Keeps() {
        if (out_.problems.size() < options_.maxProblems) return true;
        ++out_.problemsNotKept;
        return false;
    }

    // A length word of this line in the unit of the toolpath.
    double Length(const Block& b, char letter) const { return b.Value(letter) * factor_; }

    // A position in whole steps of the least increment.
    double Snap(double v) const {
        const double steps = unit_ == Unit::Mm ? kStepsPerMm : kStepsPerInch;
        return std::round(v * steps) / steps;
    }

    void SetUnit(Unit u) {
        modal_ = u;
        if (!unitFixed_) {
            unitFixed_ = true;
            if (u == Unit::Inch) ToInches();
        }
        factor_ = modal_ == unit_ ? 1.0 : (modal_ == Unit::Inch ? kMmPerInch : 1.0 / kMmPerInch);
    }

    // The program's first unit is inches: what came before it, in the default mm, becomes inches.
    void ToInches() {
        unit_ = Unit::Inch;
        const auto in = [](Point& p) {
            p = {static_cast<float>(p.x / kMmPerInch), static_cast<float>(p.y / kMmPerInch),
                 static_cast<float>(p.z / kMmPerInch)};
        };
        for (Move& m : out_.moves) {
            in(m.start);
            in(m.end);
            in(m.centre);
            m.feed = static_cast<float>(m.feed / kMmPerInch);
        }
        if (!out_.extents.empty) {
            in(out_.extents.min);
            in(out_.extents.max);
        }
        out_.feedLength /= kMmPerInch;
        out_.rapidLength /= kMmPerInch;
        for (double* v : {&pos_[0], &pos_[1], &pos_[2], &initialZ_, &cycleR_, &cycleBottom_}) {
            *v = Snap(*v / kMmPerInch);
        }
        feed_ /= kMmPerInch;
    }

    void Execute(const Block& b) {
        if (b.unreadable) {
            Problem(std::string("line not read: ") + b.unreadable);
            return;
        }
        if (b.Empty()) return;
        // Most lines have no other words: only their letters are looked at.
        for (std::uint32_t other = b.has & ~kKnownLetters; other != 0; other &= other - 1) {
            const char c = static_cast<char>('A' + std::countr_zero(other));
            if (c == 'A' || c == 'B' || c == 'C') {
                Problem(std::string("rotary axis ") + c + " is not drawn");
            } else if (Keeps()) {
                out_.problems.push_back({line_, std::string("unknown word ") + c + Number(b.Value(c))});
            }
        }
        blockDelete_ = b.blockDelete;

        bool home = false, machine = false, dwell = false, cycleDefined = false, motionCode = false;
        bool followed = true;  // false: the line's words are data of something not followed
        for (int i = 0; i < b.gCount; ++i) {
            const int g = b.g[static_cast<std::size_t>(i)];
            switch (g) {
                case 0: case 10: case 20: case 30:
                    motion_ = g / 10;
                    cycle_ = 0;
                    motionCode = true;
                    break;
                case 40: dwell = true; break;
                case 170: plane_ = Plane::XY; break;
                case 180: plane_ = Plane::ZX; break;
                case 190: plane_ = Plane::YZ; break;
                case 200: SetUnit(Unit::Inch); break;
                case 210: SetUnit(Unit::Mm); break;
                case 280: home = true; break;
                case 530: machine = true; break;
                case 540: case 550: case 560: case 570: case 580: case 590:
                    origin_ = static_cast<std::uint16_t>(g / 10 - 54);
                    break;
                case 541: {
                    const double p = b.Has('P') ? b.Value('P') : 1;
                    if (Integral(p) && p >= 1 && p <= 300) {
                        origin_ = static_cast<std::uint16_t>(kExtendedOrigin + p - 1);
                    } else {
                        Problem("G54.1 without a work offset number P from 1 to 300");
                    }
                    break;
                }
                case 800: cycle_ = 0; break;
                case 900: absolute_ = true; break;
                case 910: absolute_ = false; break;
                case 940: perRev_ = false; break;
                case 950: perRev_ = true; break;
                case 980: returnInitial_ = true; break;
                case 990: returnInitial_ = false; break;
                default:
                    if (IsCycle(g)) {
                        if (cycle_ == 0) initialZ_ = pos_[2];
                        cycle_ = g;
                        cycleDefined = true;
                    } else if (const char* why = NotFollowedG(g)) {
                        Problem(why);
                        followed = false;
                    } else if (!IgnoredG(g)) {
                        std::string code = "unknown G code G" + std::to_string(g / 10);
                        if (g % 10 != 0) code.append(".").append(std::to_string(g % 10));
                        Problem(std::move(code) + "; its line is not drawn");
                        followed = false;
                    }
            }
        }
        if (followed) {
            if (b.Has('F')) feed_ = b.Value('F') * factor_;
            if (b.Has('S')) speed_ = b.Value('S');
            if (b.Has('T')) nextTool_ = static_cast<std::uint16_t>(std::clamp<std::int64_t>(b.Int('T'), 0, 65535));
        }

        if (!followed) {
            // Nothing moves: what the line does is not known here.
        } else if (dwell) {
            Dwell(b, motionCode);
        } else if (home) {
            Home(b);
        } else if (machine) {
            Marker(MoveKind::Machine);
        } else if (cycle_ != 0) {
            Cycle(b, cycleDefined);
        } else {
            Motion(b);
        }

        for (int i = 0; i < b.mCount; ++i) {
            switch (b.m[static_cast<std::size_t>(i)]) {
                case 2: case 30: ended_ = true; break;
                case 6:
                    tool_ = nextTool_;
                    ++out_.toolChanges;
                    Marker(MoveKind::ToolChange);
                    break;
                case 98: case 99: Marker(MoveKind::SubCall); break;
                default: break;
            }
        }
    }

    // A dwell: P in milliseconds, else X in seconds. Other axis words make a move after it when
    // the line names its motion (G4 P500 G0 X1 Y1).
    void Dwell(const Block& b, bool motionCode) {
        Block rest = b;
        if (b.Has('P')) {
            out_.seconds += std::max(0.0, b.Value('P')) / 1000;
        } else if (b.Has('X')) {
            out_.seconds += std::max(0.0, b.Value('X'));
            rest.has &= ~(1u << ('X' - 'A'));
        }
        if (!rest.HasAnyOf("XYZIJKR")) return;
        if (!motionCode) return Problem("axis words on a dwell (G4) without G0, G1, G2 or G3 are not followed");
        Motion(rest);
    }

    // The end of a move from the axis words of this line: X, Y and Z, or the first `axes`.
    Vec Target(const Block& b, int axes = 3) const {
        Vec t = pos_;
        for (int a = 0; a < axes; ++a) {
            const char letter = static_cast<char>('X' + a);
            if (!b.Has(letter)) continue;
            const double v = Length(b, letter);
            t[static_cast<std::size_t>(a)] = Snap(absolute_ ? v : t[static_cast<std::size_t>(a)] + v);
        }
        return t;
    }

    Move Base(MoveKind kind, const Vec& from, const Vec& to) const {
        Move m;
        m.kind = kind;
        m.start = ToPoint(from);
        m.end = ToPoint(to);
        m.line = static_cast<std::uint32_t>(std::min<std::int64_t>(line_, std::numeric_limits<std::uint32_t>::max()));
        m.plane = plane_;
        m.origin = origin_;
        m.tool = tool_;
        if (blockDelete_) m.flags |= kBlockDelete;
        return m;
    }

    void Add(const Move& m) {
        if (out_.cut) return;
        if (out_.moves.size() >= options_.maxMoves) {
            out_.cut = true;
            Problem("more than " + std::to_string(options_.maxMoves) + " moves: the drawing stops here");
            return;
        }
        out_.moves.push_back(m);
        if (IsMotion(m)) ++out_.motions;
        out_.originsUsed.set(m.origin);
        out_.extents.Add(m.start);
        out_.extents.Add(m.end);
    }

    void Marker(MoveKind kind) { Add(Base(kind, pos_, pos_)); }

    void Straight(MoveKind kind, const Vec& to, std::uint8_t flags = 0) {
        Move m = Base(kind, pos_, to);
        m.flags |= flags;
        const double length = std::hypot(to[0] - pos_[0], to[1] - pos_[1], to[2] - pos_[2]);
        if (kind == MoveKind::Rapid) {
            out_.rapidLength += length;
            out_.seconds += length / RapidRate();
        } else {
            m.feed = static_cast<float>(FeedFor(m));
            out_.feedLength += length;
            AddFeedTime(length);
        }
        Add(m);
        pos_ = to;
    }

    double RapidRate() const {
        const double rate = std::max(options_.rapidMmPerMin, 1.0) / 60;  // per second
        return unit_ == Unit::Mm ? rate : rate / kMmPerInch;
    }

    // The feed rate for a feed move; marks it when there is none.
    double FeedFor(Move& m) {
        if (feed_ > 0 && (!perRev_ || speed_ > 0)) return perRev_ ? feed_ * speed_ : feed_;
        m.flags |= kNoFeed;
        if (!noFeedSaid_) {
            Problem(perRev_ ? "feed per revolution (G95) without a spindle speed (S)"
                            : "feed move without a feed rate (F)");
            noFeedSaid_ = true;
        }
        return 0;
    }

    void AddFeedTime(double length) {
        const double rate = perRev_ ? feed_ * speed_ : feed_;
        if (rate > 0) out_.seconds += length / rate * 60;
    }

    void Home(const Block& b) {
        // Through the intermediate point of the axes named; the machine's home is not known
        // here, so the tool is drawn as staying there.
        const Vec to = Target(b);
        if (to != pos_) Straight(MoveKind::Rapid, to);
        Marker(MoveKind::Home);
    }

    void Motion(const Block& b) {
        const bool axes = b.HasAnyOf("XYZ");
        if (motion_ == 0 || motion_ == 1) {
            if (!axes) {
                if (b.HasAnyOf("IJKR") && motion_ == 1) Problem("arc words on a straight move (G1)");
                return;
            }
            Straight(motion_ == 0 ? MoveKind::Rapid : MoveKind::Feed, Target(b));
            return;
        }
        Arc(b, motion_ == 2);
    }

    void Arc(const Block& b, bool clockwise) {
        const PlaneAxes ax = AxesOf(plane_);
        const bool axes = b.HasAnyOf("XYZ");
        const bool byCentre = b.Has(ax.cu) || b.Has(ax.cv);
        if (!axes && !byCentre) return;  // modal arc on a line without motion
        const Vec to = Target(b);
        const auto u = static_cast<std::size_t>(ax.u), v = static_cast<std::size_t>(ax.v);
        const double u0 = pos_[u], v0 = pos_[v], u1 = to[u], v1 = to[v];
        const double tolerance = (modal_ == Unit::Inch ? 0.0001 : 0.001) * factor_;
        const MoveKind kind = clockwise ? MoveKind::ArcCw : MoveKind::ArcCcw;
        const auto bad = [&](const auto& why) {  // why() makes the problem's text
            if (Keeps()) out_.problems.push_back({line_, why() + "; drawn straight"});
            Straight(kind, to, kBadArc);
        };
        const auto text = [](const char* why) { return [why] { return std::string(why); }; };
        double cu = 0, cv = 0;
        bool full = false;
        if (byCentre) {
            cu = Snap(u0 + (b.Has(ax.cu) ? Length(b, ax.cu) : 0));
            cv = Snap(v0 + (b.Has(ax.cv) ? Length(b, ax.cv) : 0));
            const double r0 = std::hypot(u0 - cu, v0 - cv), r1 = std::hypot(u1 - cu, v1 - cv);
            if (r0 <= 0) return bad(text("arc with its centre at its start"));
            if (std::fabs(r0 - r1) > tolerance) {
                return bad([&] {
                    return "arc end is not on its circle: radius " + Number(r0) + " at the start, " + Number(r1) +
                           " at the end";
                });
            }
            full = u0 == u1 && v0 == v1;
        } else if (b.Has('R')) {
            const double r = Length(b, 'R');
            const double du = u1 - u0, dv = v1 - v0;
            const double chord = std::hypot(du, dv);
            if (chord == 0) return bad(text("arc by R with its end at its start (a full circle needs I, J or K)"));
            if (r == 0) return bad(text("arc with radius R0"));
            double h2 = r * r - chord * chord / 4;
            if (h2 < 0) {
                if (std::fabs(r) < chord / 2 - tolerance) {
                    return bad([&] {
                        return "arc radius R" + Number(std::fabs(r)) + " is less than half the distance to its end (" +
                               Number(chord / 2) + ")";
                    });
                }
                h2 = 0;
            }
            // The centre lies left of the chord for a counter-clockwise arc of at most half a
            // turn; a negative R asks for the longer arc, on the other side.
            const double h = std::sqrt(h2) * ((clockwise ? -1 : 1) * (r > 0 ? 1 : -1));
            cu = u0 + du / 2 - h * dv / chord;
            cv = v0 + dv / 2 + h * du / chord;
        } else {
            return bad(text("arc without its centre (I, J, K or R)"));
        }
        Move m = Base(kind, pos_, to);
        Vec centre = pos_;
        centre[u] = cu;
        centre[v] = cv;
        m.centre = ToPoint(centre);
        m.feed = static_cast<float>(FeedFor(m));
        const double sweep = SweepOf(clockwise, u0, v0, u1, v1, cu, cv, full);
        const double radius = std::hypot(u0 - cu, v0 - cv);
        const auto w = static_cast<std::size_t>(ax.w);
        const double length = std::hypot(radius * sweep, to[w] - pos_[w]);
        out_.feedLength += length;
        AddFeedTime(length);
        // The extents: the arc's points at the quarter turns it passes, besides its ends.
        const double a0 = std::atan2(v0 - cv, u0 - cu);
        for (int q = 0; q < 4; ++q) {
            const double angle = q * kPi / 2;
            const double along = sweep > 0 ? Wrap(angle - a0) : Wrap(a0 - angle);
            if (along > std::fabs(sweep)) continue;
            Vec p = pos_;
            p[u] = cu + radius * std::cos(angle);
            p[v] = cv + radius * std::sin(angle);
            p[w] = pos_[w] + (to[w] - pos_[w]) * along / std::fabs(sweep);
            out_.extents.Add(ToPoint(p));
        }
        Add(m);
        pos_ = to;
    }

    // A drilling cycle's line: positions at the level the tool is at, goes down to the R plane
    // at rapid, drills to the bottom, goes back to the initial level (G98) or the R plane (G99):
    // at rapid, or at feed to the R plane for boring and tapping.
    void Cycle(const Block& b, bool defined) {
        if (plane_ != Plane::XY) {
            if (defined) Problem("drilling cycles are drawn in the XY plane (G17) only");
            return;
        }
        if (b.Has('R')) cycleR_ = Snap(absolute_ ? Length(b, 'R') : initialZ_ + Length(b, 'R'));
        else if (defined && !cycleRKnown_) cycleR_ = pos_[2];
        if (b.Has('R') || defined) cycleRKnown_ = true;
        if (b.Has('Z')) {
            cycleBottom_ = Snap(absolute_ ? Length(b, 'Z') : cycleR_ + Length(b, 'Z'));
            cycleBottomKnown_ = true;
        }
        if (defined) cycleDwell_ = b.Has('P') ? std::max(0.0, b.Value('P')) / 1000 : 0;
        if (!defined && !b.HasAnyOf("XY")) return;
        if (!cycleBottomKnown_) {
            Problem("drilling cycle without its depth (Z)");
            return;
        }
        std::int64_t repeats = 1;
        const char count = b.Has('K') ? 'K' : (b.Has('L') ? 'L' : 0);
        if (count != 0) repeats = std::clamp<std::int64_t>(b.Int(count), 0, 9999);
        for (std::int64_t n = 0; n < repeats && !out_.cut; ++n) {
            const Vec at = Target(b, 2);  // Z is the cycle's depth
            if (at != pos_) Straight(MoveKind::Rapid, at);
            Vec r = pos_;
            r[2] = cycleR_;
            if (r != pos_) Straight(MoveKind::Rapid, r);
            Vec bottom = pos_;
            bottom[2] = cycleBottom_;
            const double back = returnInitial_ ? initialZ_ : cycleR_;
            Move m = Base(MoveKind::Drill, pos_, bottom);
            m.centre = ToPoint({bottom[0], bottom[1], back});
            m.feed = static_cast<float>(FeedFor(m));
            const double depth = std::fabs(pos_[2] - bottom[2]);
            out_.feedLength += depth;
            AddFeedTime(depth);
            out_.seconds += cycleDwell_;
            Add(m);
            pos_ = bottom;
            Vec up = pos_;
            if (FeedsOut(cycle_)) {
                up[2] = cycleR_;
                Straight(MoveKind::Feed, up);
            }
            up[2] = back;
            if (up != pos_) Straight(MoveKind::Rapid, up);
        }
    }

    const InterpretOptions& options_;
    Toolpath& out_;
    std::int64_t line_ = 0;
    bool ended_ = false;
    Vec pos_{0, 0, 0};
    int motion_ = 0;  // 0..3
    int cycle_ = 0;   // the drilling cycle's G code in tenths, 0 for none
    Plane plane_ = Plane::XY;
    bool absolute_ = true;
    Unit unit_ = Unit::Mm;
    Unit modal_ = Unit::Mm;
    bool unitFixed_ = false;
    double factor_ = 1;  // a length word of this line times this is in unit_
    std::uint16_t origin_ = 0;
    double feed_ = 0;
    bool perRev_ = false;
    double speed_ = 0;
    std::uint16_t tool_ = 0;
    std::uint16_t nextTool_ = 0;
    bool blockDelete_ = false;
    bool noFeedSaid_ = false;
    bool returnInitial_ = true;
    double initialZ_ = 0;
    double cycleR_ = 0;
    bool cycleRKnown_ = false;
    double cycleBottom_ = 0;
    bool cycleBottomKnown_ = false;
    double cycleDwell_ = 0;
};

}  // namespace

void Extents::Add(const Point& p) {
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Toolpath Interpret(std::string_view program, const InterpretOptions& options) {
    Toolpath out;
    Interpreter(options, out).Run(program);
    return out;
}

double ArcRadius(const Move& m) {
    const PlaneAxes ax = AxesOf(m.plane);
    const Vec s = ToVec(m.start), c = ToVec(m.centre);
    const auto u = static_cast<std::size_t>(ax.u), v = static_cast<std::size_t>(ax.v);
    return std::hypot(s[u] - c[u], s[v] - c[v]);
}

double ArcSweep(const Move& m) {
    const PlaneAxes ax = AxesOf(m.plane);
    const Vec s = ToVec(m.start), e = ToVec(m.end), c = ToVec(m.centre);
    const auto u = static_cast<std::size_t>(ax.u), v = static_cast<std::size_t>(ax.v);
    return SweepOf(m.kind == MoveKind::ArcCw, s[u], s[v], e[u], e[v], c[u], c[v],
                   s[u] == e[u] && s[v] == e[v]);
}

Point ArcPoint(const Move& m, double t) { return ArcWalk(m).At(t); }

ArcWalk::ArcWalk(const Move& m) : m_(m) {
    const PlaneAxes ax = AxesOf(m.plane);
    u_ = ax.u;
    v_ = ax.v;
    w_ = ax.w;
    const Vec s = ToVec(m.start), c = ToVec(m.centre);
    const auto u = static_cast<std::size_t>(u_), v = static_cast<std::size_t>(v_);
    sweep_ = ArcSweep(m);
    radius_ = std::hypot(s[u] - c[u], s[v] - c[v]);
    start_ = std::atan2(s[v] - c[v], s[u] - c[u]);
}

Point ArcWalk::At(double t) const {
    if (t <= 0) return m_.start;
    if (t >= 1) return m_.end;
    const Vec s = ToVec(m_.start), e = ToVec(m_.end), c = ToVec(m_.centre);
    const auto u = static_cast<std::size_t>(u_), v = static_cast<std::size_t>(v_), w = static_cast<std::size_t>(w_);
    const double angle = start_ + sweep_ * t;
    Vec p;
    p[u] = c[u] + radius_ * std::cos(angle);
    p[v] = c[v] + radius_ * std::sin(angle);
    p[w] = s[w] + (e[w] - s[w]) * t;
    return ToPoint(p);
}

std::string_view UnitName(Unit unit) { return unit == Unit::Inch ? "in" : "mm"; }

std::string OriginName(std::uint16_t origin) {
    std::string name = origin < kExtendedOrigin ? "G" : "G54.1 P";
    name += std::to_string(origin < kExtendedOrigin ? 54 + origin : origin - kExtendedOrigin + 1);
    return name;
}

std::vector<std::string> OriginsUsed(const Toolpath& t) {
    std::vector<std::string> names;
    for (std::size_t n = 0; n < kOriginCount; ++n) {
        if (t.originsUsed[n]) names.push_back(OriginName(static_cast<std::uint16_t>(n)));
    }
    return names;
}

}  // namespace ncferry::gcode
