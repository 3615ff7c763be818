#include "dnc/restart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "gcode/block.h"

namespace ncferry::dnc {
namespace {

using gcode::Block;
using gcode::CountLines;
using gcode::Integral;
using gcode::NextLine;
using gcode::TextEnd;

// ---- Lines --------------------------------------------------------------------------------

// The program's own line end, so the preamble does not mix styles in one stream.
std::string_view LineEndOf(std::string_view p) {
    const std::size_t end = TextEnd(p, 0);
    if (end >= p.size() || p[end] == '\n') return "\n";
    return end + 1 < p.size() && p[end + 1] == '\n' ? "\r\n" : "\r";
}

// ---- Blocks -------------------------------------------------------------------------------

enum Axis { kX, kY, kZ, kA, kB, kC, kAxisCount };
constexpr std::array<char, kAxisCount> kAxisLetters{'X', 'Y', 'Z', 'A', 'B', 'C'};

// The words of a line, and what the restart cannot follow on it beyond what the words say.
// A block-deleted line counts as executed: whether the switch was on during the run is unknown
// here, so the modes it sets are restored rather than lost.
void ReadRestartBlock(std::string_view s, Block& b) {
    gcode::ParseBlock(s, b);
    if (b.unreadable) return;
    if (b.HasG(660) || b.HasG(661)) {
        b.unreadable = "a modal macro call (G66)";
    } else if (b.HasAnyOf("UVW")) {
        b.unreadable = "a U, V or W axis, which the restart does not position";
    }
}

// ---- G codes ------------------------------------------------------------------------------

enum class GKind {
    Motion,       // G0-G3
    Cycle,        // canned cycles
    CycleCancel,  // G80
    Modal,        // sets a mode; axis words on its line still move
    Special,      // axis words on its line are no plain move (or unknown codes)
};

bool IsCycle(int g) {
    return g == 730 || g == 740 || g == 760 || (g >= 810 && g <= 890 && g % 10 == 0);
}

// Codes that only set a mode: G5.1, G8, G9, G15/G16, planes, units, G40-G44, G49, G50/G50.1,
// work offsets, G61-G64, G69, G90/G91 (and .1), G93-G95, G98/G99.
constexpr std::array kModalCodes{51,  81,  90,  150, 160, 170, 180, 190, 200, 210, 400, 410, 420,
                                 430, 440, 490, 500, 501, 540, 541, 550, 560, 570, 580, 590, 610,
                                 620, 630, 640, 690, 900, 901, 910, 911, 930, 940, 950, 980, 990};

GKind Classify(int g) {
    if (g == 0 || g == 10 || g == 20 || g == 30) return GKind::Motion;
    if (g == 800) return GKind::CycleCancel;
    if (IsCycle(g)) return GKind::Cycle;
    if (std::find(kModalCodes.begin(), kModalCodes.end(), g) != kModalCodes.end())
        return GKind::Modal;
    return GKind::Special;  // G4, G10, G28, G30, G31, G52, G53, G65, G92 and codes not known here
}

std::string CodeText(char letter, int tenths) {
    std::string t(1, letter);
    t += std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        t += '.';
        t += static_cast<char>('0' + tenths % 10);
    }
    return t;
}

// ---- Modal state --------------------------------------------------------------------------

constexpr int kUnset = -1;
constexpr int kMist = 1, kFlood = 2;
constexpr int kPolar = 1, kScaling = 2, kMirror = 4, kRotation = 8;

struct Unknown {
    std::int64_t line = 0;  // 0: never programmed
    int code = 0;           // G code in tenths, when `what` is null
    const char* what = nullptr;
};

constexpr const char* kToolChange = "the tool change (M06)";

// The state the lines so far left; modal codes in tenths, kUnset until the program sets them.
struct State {
    int units = kUnset, distance = kUnset, plane = kUnset, workOffset = kUnset;
    std::int64_t workP = 0;
    int feedMode = kUnset, cycleReturn = kUnset, motion = kUnset;
    int lengthComp = kUnset;
    std::optional<std::int64_t> lengthH;
    int radiusComp = kUnset;
    std::int64_t radiusCompLine = 0;
    int transform = 0, transformCode = 0;
    std::int64_t transformLine = 0;
    int cycle = 0;
    std::int64_t cycleLine = 0;
    bool cyclesUsed = false;
    std::optional<double> initialZ, rLevel;
    std::optional<std::int64_t> tool, activeTool;
    bool toolChanged = false;
    std::optional<double> speed;
    int spindle = kUnset, coolant = kUnset;
    std::optional<double> feed;
    // The feed of the last move that fed down in Z: the program's own plunge feed.
    std::optional<double> plungeFeed;
    std::array<std::optional<double>, kAxisCount> pos{};
    std::array<Unknown, kAxisCount> unknown{};
    std::array<bool, kAxisCount> used{};
    std::optional<double> maxZ;
    // Where the main program ends and which subprograms it calls.
    std::int64_t endLine = 0;
    int endCode = 0;
    bool calls = false;
    std::unordered_set<std::int64_t> callTargets;
    std::int64_t subLine = 0, subNumber = 0;
    // Lines that leave the state unknowable from here on.
    std::int64_t unreadableLine = 0;
    const char* unreadable = nullptr;
    std::int64_t shiftLine = 0;
    int shiftCode = 0;

    bool Called(const Block& b) const { return b.Has('O') && callTargets.count(b.Int('O')) != 0; }
};

void Reach(State& s, int axis, double v) {
    s.pos[static_cast<std::size_t>(axis)] = v;
    if (axis == kZ) s.maxZ = s.maxZ ? std::max(*s.maxZ, v) : v;
}

void Forget(State& s, int axis, std::int64_t line, int code, const char* what = nullptr) {
    s.pos[static_cast<std::size_t>(axis)].reset();
    s.unknown[static_cast<std::size_t>(axis)] = {line, code, what};
}

void ForgetAll(State& s, std::int64_t line, int code, const char* what = nullptr) {
    for (int a = 0; a < kAxisCount; ++a) Forget(s, a, line, code, what);
}

// The same numbers mean another place from here on (another offset, unit or transform): a
// known position is lost, an unknown one stays unknown for the reason it had.
void Reinterpret(State& s, int axis, std::int64_t line, int code, const char* what = nullptr) {
    if (s.pos[static_cast<std::size_t>(axis)]) Forget(s, axis, line, code, what);
}

void ReinterpretAll(State& s, std::int64_t line, int code, const char* what = nullptr) {
    for (int a = 0; a < kAxisCount; ++a) Reinterpret(s, a, line, code, what);
}

void ForgetNamed(State& s, const Block& b, std::int64_t line, int code,
                 const char* what = nullptr) {
    for (int a = 0; a < kAxisCount; ++a)
        if (b.Has(kAxisLetters[static_cast<std::size_t>(a)])) Forget(s, a, line, code, what);
}

// Where an axis word sends the axis: absolute, or added to a known position in G91.
std::optional<double> Target(const State& s, int axis, double word, double times = 1) {
    if (s.distance != 910) return word;
    const auto& p = s.pos[static_cast<std::size_t>(axis)];
    if (!p) return std::nullopt;
    return *p + word * times;
}

// A canned-cycle block with hole data: the tool goes over the hole (repeated K or L times in
// G91) and comes back to the initial level (G98) or the R level (G99).
void Hole(State& s, const Block& b, std::int64_t line) {
    if (b.Has('R')) {
        if (s.distance != 910)
            s.rLevel = b.Value('R');
        else if (s.initialZ)
            s.rLevel = *s.initialZ + b.Value('R');
        else
            s.rLevel.reset();
    }
    double repeats = 1;
    const char count = b.Has('K') ? 'K' : b.Has('L') ? 'L' : 0;
    if (count != 0 && Integral(b.Value(count)) && b.Value(count) >= 0) repeats = b.Value(count);
    if (repeats == 0) return;  // cycle data stored, no hole
    s.plungeFeed = s.feed;     // the cycle feeds down into the hole
    for (int a = 0; a < kAxisCount; ++a) {
        if (a == kZ || !b.Has(kAxisLetters[static_cast<std::size_t>(a)])) continue;
        if (const auto t =
                Target(s, a, b.Value(kAxisLetters[static_cast<std::size_t>(a)]), repeats))
            Reach(s, a, *t);
    }
    if (s.rLevel) s.maxZ = s.maxZ ? std::max(*s.maxZ, *s.rLevel) : *s.rLevel;
    const auto& back = s.cycleReturn == 990 ? s.rLevel : s.initialZ;
    if (back)
        Reach(s, kZ, *back);
    else
        Forget(s, kZ, line, s.cycle);
}

void Apply(State& s, const Block& b, std::int64_t line) {
    if (b.unreadable) {
        if (s.unreadableLine == 0) {
            s.unreadableLine = line;
            s.unreadable = b.unreadable;
        }
        return;
    }
    if (s.Called(b)) {
        s.subLine = line;
        s.subNumber = b.Int('O');
    }
    for (int a = 0; a < kAxisCount; ++a)
        if (b.Has(kAxisLetters[static_cast<std::size_t>(a)]))
            s.used[static_cast<std::size_t>(a)] = true;

    if (b.Has('T')) s.tool = b.Int('T');
    if (b.Has('S')) s.speed = b.Value('S');
    if (b.Has('F')) s.feed = b.Value('F');
    if (b.Has('H')) {
        // A new length offset moves the tool tip's Z unless the line also names Z.
        if ((s.lengthComp == 430 || s.lengthComp == 440) && s.lengthH != b.Int('H'))
            Reinterpret(s, kZ, line, 0, "the length offset change");
        s.lengthH = b.Int('H');
    }

    int special = kUnset;
    for (int i = 0; i < b.gCount; ++i) {
        const int g = b.g[static_cast<std::size_t>(i)];
        switch (g) {
            case 170:
            case 180:
            case 190:
                s.plane = g;
                break;
            case 200:
            case 210:
                if (s.units != kUnset && s.units != g) {
                    // Positions and feed are re-programmed after a unit change; the heights seen
                    // still count as a retract height.
                    if (s.maxZ) *s.maxZ = g == 200 ? *s.maxZ / 25.4 : *s.maxZ * 25.4;
                    ReinterpretAll(s, line, 0, "the unit change");
                    s.feed.reset();
                    s.plungeFeed.reset();
                }
                s.units = g;
                break;
            case 400:
                s.radiusComp = g;
                break;
            case 410:
            case 420:
                if (s.radiusComp != g) s.radiusCompLine = line;
                s.radiusComp = g;
                break;
            case 430:
            case 440:
            case 490:
                if (s.lengthComp != g) Reinterpret(s, kZ, line, g);
                s.lengthComp = g;
                break;
            case 150:
                s.transform &= ~kPolar;
                break;
            case 160:
                s.transform |= kPolar;
                s.transformCode = g;
                s.transformLine = line;
                break;
            case 500:
                s.transform &= ~kScaling;
                break;
            case 501:
                s.transform &= ~kMirror;
                break;
            case 690:
                s.transform &= ~kRotation;
                break;
            case 510:
            case 511:
            case 680:
                s.transform |= g == 510 ? kScaling : g == 511 ? kMirror : kRotation;
                s.transformCode = g;
                s.transformLine = line;
                special = g;  // the axis words give the centre or axis, no move
                break;
            case 520:
            case 920:
                if (s.shiftLine == 0) {
                    s.shiftLine = line;
                    s.shiftCode = g;
                }
                special = g;
                break;
            case 540:
            case 550:
            case 560:
            case 570:
            case 580:
            case 590:
            case 541: {
                const std::int64_t p = g == 541 && b.Has('P') ? b.Int('P') : 0;
                // The same coordinates mean other places in another work offset.
                if (s.workOffset != g || s.workP != p) ReinterpretAll(s, line, g);
                s.workOffset = g;
                s.workP = p;
                break;
            }
            case 800:
                s.cycle = 0;
                s.cyclesUsed = true;
                break;
            case 900:
            case 910:
                s.distance = g;
                break;
            case 930:
            case 940:
            case 950:
                // A feed of another mode means another speed.
                if (s.feedMode != g) s.plungeFeed.reset();
                s.feedMode = g;
                break;
            case 980:
            case 990:
                s.cycleReturn = g;
                break;
            default:
                switch (Classify(g)) {
                    case GKind::Motion:
                        s.motion = g;
                        s.cycle = 0;
                        break;
                    case GKind::Cycle:
                        if (s.cycle == 0) {
                            s.initialZ = s.pos[kZ];
                            s.rLevel.reset();
                            s.cycleLine = line;
                        }
                        s.cycle = g;
                        s.cyclesUsed = true;
                        break;
                    case GKind::Special:
                        special = g;
                        break;
                    case GKind::CycleCancel:
                    case GKind::Modal:
                        break;
                }
        }
    }

    switch (special) {
        case kUnset:
            if (s.cycle != 0 && b.HasAnyOf("XYZR")) {
                Hole(s, b, line);
                break;
            }
            for (int a = 0; a < kAxisCount; ++a) {
                const char letter = kAxisLetters[static_cast<std::size_t>(a)];
                if (!b.Has(letter)) continue;
                const auto t = s.transform != 0 ? std::nullopt : Target(s, a, b.Value(letter));
                // A feed move down in Z (or from a Z not known, as after a tool change, which
                // leaves the tool high) is a plunge.
                if (a == kZ && (s.motion == 10 || s.motion == 20 || s.motion == 30) &&
                    (!t || !s.pos[kZ] || *t < *s.pos[kZ]))
                    s.plungeFeed = s.feed;
                if (s.transform != 0)
                    Forget(s, a, line, s.transformCode);
                else if (t)
                    Reach(s, a, *t);
            }
            break;
        case 40:   // dwell: X or P is a time
        case 510:  // scaling, mirror, rotation centres
        case 511:
        case 680:
        case 520:  // coordinate shifts: refused from here on anyway
        case 920:
            break;
        case 100:  // data setting may move the active offsets
        case 650:  // a macro moves as it likes
            ForgetAll(s, line, special);
            break;
        case 280:  // over the intermediate point to the reference point
        case 300:
            if (b.Has('Z'))
                if (const auto t = Target(s, kZ, b.Value('Z')))
                    s.maxZ = s.maxZ ? std::max(*s.maxZ, *t) : *t;
            ForgetNamed(s, b, line, special);
            break;
        default:  // G53, G31 and codes not known here: where the named axes end is unknown
            ForgetNamed(s, b, line, special);
    }

    for (int i = 0; i < b.mCount; ++i) {
        const int m = b.m[static_cast<std::size_t>(i)];
        switch (m) {
            case 3:
            case 4:
            case 5:
                s.spindle = m;
                break;
            case 19:  // oriented stop
                s.spindle = 5;
                break;
            case 6:
                s.toolChanged = true;
                s.activeTool = s.tool;
                // Most changers take Z up to the change position.
                Forget(s, kZ, line, 0, kToolChange);
                break;
            case 7:
            case 8:
                s.coolant = (s.coolant == kUnset ? 0 : s.coolant) | (m == 7 ? kMist : kFlood);
                break;
            case 9:
                s.coolant = 0;
                break;
            case 2:
            case 30:
                if (s.endLine == 0) {
                    s.endLine = line;
                    s.endCode = m;
                }
                break;
            case 97:
            case 98:
                s.calls = true;
                if (m == 98 && b.Has('P') && Integral(b.Value('P')) && b.Value('P') >= 0) {
                    // P may pack a repeat count before a four-digit program number.
                    s.callTargets.insert(b.Int('P'));
                    if (b.Int('P') > 9999) s.callTargets.insert(b.Int('P') % 10000);
                }
                ForgetAll(s, line, 0,
                          m == 98 ? "the subprogram call (M98)" : "the subprogram call (M97)");
                break;
            case 99:
                if (s.subLine != 0) {
                    s.subLine = 0;
                } else if (s.endLine == 0) {
                    s.endLine = line;  // a main program that ends by looping back
                    s.endCode = m;
                }
                break;
            default:
                break;
        }
    }
}

// ---- Checks -------------------------------------------------------------------------------

enum class Why {
    None,
    Unreadable,
    Shift,
    AfterEnd,
    Subprogram,
    Cycle,
    Arc,
    ModalArc,
    RadiusComp,
    Transform,
    InverseTime,
    Position,
    NoFeed,
};

bool AnyG(const Block& b, GKind kind) {
    for (int i = 0; i < b.gCount; ++i)
        if (Classify(b.g[static_cast<std::size_t>(i)]) == kind) return true;
    return false;
}

bool MustKnow(const State& s, int axis) {
    return axis == kX || axis == kY || (axis >= kA && s.used[static_cast<std::size_t>(axis)]);
}

// Whether line `b` can be restarted after the state `s` of the lines before it.
Why Check(const State& s, const Block& b, const RestartOptions& options) {
    if (s.unreadableLine != 0 || b.unreadable) return Why::Unreadable;
    if (s.shiftLine != 0) return Why::Shift;
    if (s.endLine != 0) return Why::AfterEnd;
    if (s.subLine != 0 || s.Called(b)) return Why::Subprogram;
    const bool motionCode = AnyG(b, GKind::Motion);
    if (s.cycle != 0 && !motionCode && !b.HasG(800)) return Why::Cycle;
    if (!motionCode && !AnyG(b, GKind::Cycle) && !AnyG(b, GKind::Special)) {
        const bool axes = b.HasAnyOf("XYZ"), arcWords = b.HasAnyOf("IJKR");
        if (arcWords && !axes && b.gCount == 0) return Why::Arc;
        if ((s.motion == 20 || s.motion == 30) && (axes || arcWords)) return Why::ModalArc;
    }
    if ((s.radiusComp == 410 || s.radiusComp == 420) && !b.HasG(400)) return Why::RadiusComp;
    if (s.transform != 0) return Why::Transform;
    if (s.feedMode == 930) return Why::InverseTime;
    for (int a = 0; a < kAxisCount; ++a)
        if (MustKnow(s, a) && !s.pos[static_cast<std::size_t>(a)]) return Why::Position;
    if (!s.pos[kZ]) return options.safeZ ? Why::None : Why::Position;
    if (!s.feed && !options.plungeFeed) return Why::NoFeed;
    return Why::None;
}

// ---- Text ---------------------------------------------------------------------------------

// At most 4 decimals, trailing zeros trimmed, always a point and one digit after it.
void AppendNumber(std::string& out, double v) {
    char buf[352];  // room for the widest double in %f
    int n = std::snprintf(buf, sizeof buf, "%.4f", v);
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return;
    while (buf[n - 1] == '0' && buf[n - 2] != '.') --n;
    std::string_view text(buf, static_cast<std::size_t>(n));
    out += text == "-0.0" ? "0.0" : text;
}

void AppendWord(std::string& out, char letter, double v) {
    if (!out.empty()) out += ' ';
    out += letter;
    AppendNumber(out, v);
}

void AppendWhole(std::string& out, char letter, std::int64_t v) {
    if (!out.empty()) out += ' ';
    out += letter;
    out += std::to_string(v);
}

void AppendCode(std::string& out, char letter, int tenths) {
    if (!out.empty()) out += ' ';
    out += CodeText(letter, tenths);
}

// M03, M06 as operators write them.
std::string MText(int code) {
    return (code < 10 ? "M0" : "M") + std::to_string(code);
}

void AppendM(std::string& out, int code) {
    if (!out.empty()) out += ' ';
    out += MText(code);
}

std::string Preamble(const State& s, const RestartOptions& options, std::string_view eol) {
    std::string out, line;
    const auto emit = [&] {
        if (line.empty()) return;
        out += line;
        out += ' ';
        out += kRestartMark;
        out += eol;
        line.clear();
    };
    const auto m = [&](int code) { AppendM(line, code); };

    // Units alone: several controls want them in a block of their own.
    if (s.units != kUnset) AppendCode(line, 'G', s.units);
    emit();
    if (s.plane != kUnset) AppendCode(line, 'G', s.plane);
    if (s.radiusComp == 400) AppendCode(line, 'G', 400);
    if (s.cyclesUsed) AppendCode(line, 'G', 800);
    if (s.workOffset != kUnset) {
        AppendCode(line, 'G', s.workOffset);
        if (s.workOffset == 541 && s.workP != 0) AppendWhole(line, 'P', s.workP);
    }
    if (s.feedMode != kUnset) AppendCode(line, 'G', s.feedMode);
    if (s.cycleReturn != kUnset) AppendCode(line, 'G', s.cycleReturn);
    emit();

    if (s.toolChanged && s.activeTool) {
        AppendWhole(line, 'T', *s.activeTool);
        m(6);
        emit();
    }
    if (s.tool && !(s.toolChanged && s.activeTool == s.tool)) {
        AppendWhole(line, 'T', *s.tool);  // selected, not changed: the next M06 takes it
        emit();
    }
    // The spindle and coolant start at the safe height, after any tool change.
    if (s.speed) {
        if (Integral(*s.speed) && std::fabs(*s.speed) < 1e15)
            AppendWhole(line, 'S', static_cast<std::int64_t>(*s.speed));
        else
            AppendWord(line, 'S', *s.speed);
    }
    if (s.spindle != kUnset) m(s.spindle);
    emit();
    if (s.coolant == 0) m(9);
    emit();
    if (s.coolant != kUnset && (s.coolant & kMist)) m(7);
    emit();
    if (s.coolant != kUnset && (s.coolant & kFlood)) m(8);
    emit();

    // The approach is absolute whatever the program's distance mode.
    line = "G90 G0";
    if (s.lengthComp != kUnset) {
        AppendCode(line, 'G', s.lengthComp);
        if (s.lengthComp != 490 && s.lengthH) AppendWhole(line, 'H', *s.lengthH);
    }
    AppendWord(line, 'Z', options.safeZ ? *options.safeZ : *s.maxZ);
    emit();
    line = "G0";
    for (int a = 0; a < kAxisCount; ++a)
        if (a != kZ && MustKnow(s, a))
            AppendWord(line, kAxisLetters[static_cast<std::size_t>(a)],
                       *s.pos[static_cast<std::size_t>(a)]);
    emit();
    int motion = 0;
    std::optional<double> feedNow;  // the feed in force once the approach is done
    if (s.pos[kZ]) {
        // Down at the feed the program plunges with, not at the one it cuts with.
        const double plunge = options.plungeFeed ? *options.plungeFeed
                              : s.plungeFeed     ? *s.plungeFeed
                                                 : *s.feed;
        line = "G1";
        AppendWord(line, 'Z', *s.pos[kZ]);
        AppendWord(line, 'F', plunge);
        emit();
        motion = 10;
        feedNow = plunge;
    }
    if (s.distance == 910) AppendCode(line, 'G', 910);
    // G2/G3 are not restored: the restart line brings its own motion code then.
    if ((s.motion == 0 || s.motion == 10) && s.motion != motion) AppendCode(line, 'G', s.motion);
    // The cutting feed again, for a restart line that brings none of its own.
    if (s.feed && feedNow != s.feed) AppendWord(line, 'F', *s.feed);
    emit();
    return out;
}

std::string LineText(std::int64_t line) {
    return "line " + std::to_string(line);
}
std::string LineTitle(std::int64_t line) {
    return "Line " + std::to_string(line);
}

std::string LostBy(const Unknown& u) {
    return u.what ? u.what : CodeText('G', u.code);
}

std::string UnknownText(const Unknown& u) {
    if (u.line == 0) return "never programmed";
    return "after " + LostBy(u) + " in " + LineText(u.line);
}

void SayWhyZIsUnknown(const Unknown& u, RestartPlan& plan) {
    plan.zLostLine = u.line;
    if (u.line == 0) {
        plan.zLoss = ZLoss::NeverSet;
        return;
    }
    plan.zLostBy = LostBy(u);
    plan.zLoss = u.what == kToolChange                ? ZLoss::ToolChange
                 : u.what == nullptr && u.code == 280 ? ZLoss::G28
                 : u.what == nullptr && u.code == 530 ? ZLoss::G53
                                                      : ZLoss::Other;
}

std::string Refusal(Why why, const State& s, const Block& b, std::int64_t n,
                    const RestartOptions& options) {
    const std::string at = LineText(n);
    switch (why) {
        case Why::Unreadable: {
            const bool before = s.unreadableLine != 0;
            std::string t = LineTitle(before ? s.unreadableLine : n) + " holds " +
                            (before ? s.unreadable : b.unreadable) +
                            ", which the restart cannot follow";
            return t + (before ? ": the state before " + at + " is unknown." : ".");
        }
        case Why::Shift:
            return LineTitle(s.shiftLine) + " shifts the coordinates with " +
                   CodeText('G', s.shiftCode) + ", which the restart cannot restore.";
        case Why::AfterEnd:
            return LineTitle(n) +
                   (s.calls ? " is in a subprogram section after the program's end ("
                            : " lies after the program's end (") +
                   MText(s.endCode) + " in " + LineText(s.endLine) + ").";
        case Why::Subprogram: {
            const bool opens = s.subLine == 0;
            return LineTitle(n) + " is inside subprogram O" +
                   std::to_string(opens ? b.Int('O') : s.subNumber) + " (from " +
                   LineText(opens ? n : s.subLine) + " to its M99), which runs only when called.";
        }
        case Why::Cycle:
            return LineTitle(n) + " is inside the canned cycle " + CodeText('G', s.cycle) + " of " +
                   LineText(s.cycleLine) +
                   ": restarting there would drill without the cycle's R and Z context.";
        case Why::Arc:
            return LineTitle(n) +
                   " continues an arc: it has I, J, K or R but no end point or motion code.";
        case Why::ModalArc:
            return LineTitle(n) + " continues the modal arc " + CodeText('G', s.motion) +
                   " without a motion code of its own.";
        case Why::RadiusComp:
            return "Cutter radius compensation (" + CodeText('G', s.radiusComp) + " from " +
                   LineText(s.radiusCompLine) + ") is active before " + at +
                   "; restart where G40 cancels it.";
        case Why::Transform:
            return "A polar, scaling, mirror or rotation mode (" + CodeText('G', s.transformCode) +
                   " from " + LineText(s.transformLine) + ") is active before " + at + ".";
        case Why::InverseTime:
            return "Inverse-time feed (G93) is active before " + at +
                   ": the plunge needs a feed per minute or per revolution.";
        case Why::Position: {
            std::string t = "The position before " + at + " is unknown:";
            bool zOnly = true, first = true;
            for (int a = 0; a < kAxisCount; ++a) {
                const auto i = static_cast<std::size_t>(a);
                if ((a != kZ && !MustKnow(s, a)) || s.pos[i]) continue;
                if (a != kZ) zOnly = false;
                t += first ? " " : ", ";
                t += kAxisLetters[i];
                t += ' ';
                t += UnknownText(s.unknown[i]);
                first = false;
            }
            if (zOnly && !options.safeZ)
                return t +
                       ". Give a safe Z (--safe-z) to restart there: the tool then stays at "
                       "that height until the program moves Z.";
            return t + ". (A safe Z helps only when Z alone is unknown.)";
        }
        case Why::NoFeed:
            return "No feed (F) is programmed before " + at + ": the plunge needs one.";
        case Why::None:
            break;
    }
    return {};
}

}  // namespace

RestartPlan PlanRestart(std::string_view program, std::int64_t target,
                        const RestartOptions& options) {
    RestartPlan plan;
    if (options.plungeFeed && !(*options.plungeFeed > 0 && *options.plungeFeed <= kMaxPlungeFeed)) {
        plan.refusal = "The plunge feed must be a number above 0 and at most 1,000,000.";
        return plan;
    }
    if (target <= 1) {
        plan.lines = CountLines(program);
        if (target < 1)
            plan.refusal = "Line numbers start at 1.";
        else if (plan.lines == 0)
            plan.refusal = "The program is empty.";
        else
            plan.ok = true;  // from the top: the program as it is
        return plan;
    }

    State s;
    Block b;
    Why why = Why::None;
    std::int64_t line = 0, before = 0, after = 0;
    bool searching = false;  // for the nearest line after a refused one
    std::size_t pos = 0;
    while (pos < program.size()) {
        ++line;
        const std::size_t end = TextEnd(program, pos);
        ReadRestartBlock(program.substr(pos, end - pos), b);
        const Why here = Check(s, b, options);
        if (line == target) {
            plan.startOffset = pos;
            why = here;
            if (why == Why::None)
                plan.preamble = Preamble(s, options, LineEndOf(program));
            else
                plan.refusal = Refusal(why, s, b, target, options);
            // Z alone is unknown: the same line with a safe Z given would do.
            plan.needsSafeZ = why == Why::Position && !options.safeZ &&
                              Check(s, b, RestartOptions{0.0, options.plungeFeed}) == Why::None;
            if (plan.needsSafeZ) SayWhyZIsUnknown(s.unknown[kZ], plan);
            searching = why != Why::None;
        } else if (here == Why::None && line >= 2) {
            if (line < target) {
                before = line;
            } else {
                after = line;
                searching = false;
            }
        }
        Apply(s, b, line);
        pos = NextLine(program, end);
        if (line >= target && !searching) {
            line += CountLines(program.substr(pos));
            break;
        }
    }
    plan.lines = line;

    if (target > line) {
        plan.refusal = LineTitle(target) + " is past the program's end: it has " +
                       std::to_string(line) + " lines.";
        return plan;
    }
    if (why != Why::None) {
        if (before != 0) {
            plan.proposedLine = before;
            plan.refusal += " Nearest line that can be restarted: " + std::to_string(before) +
                            " (searching backwards).";
        } else if (after != 0) {
            plan.proposedLine = after;
            plan.proposedAhead = true;
            plan.refusal += " Nearest line that can be restarted: " + std::to_string(after) +
                            " (searching forwards: lines " + std::to_string(target) + " to " +
                            std::to_string(after - 1) + " would be skipped).";
        } else {
            plan.proposedLine = 1;
            plan.refusal += " No line near it can be restarted: restart from line 1.";
        }
        return plan;
    }
    plan.ok = true;
    plan.keepsPercentLine = program.front() == '%';
    return plan;
}

std::string RestartStream(std::string_view program, const RestartPlan& plan) {
    if (!plan.ok) return {};
    const std::size_t start = std::min(plan.startOffset, program.size());
    const std::size_t percentLine =
        plan.keepsPercentLine ? std::min(NextLine(program, TextEnd(program, 0)), start) : 0;
    std::string out;
    out.reserve(percentLine + plan.preamble.size() + (program.size() - start));
    out.append(program.substr(0, percentLine));
    out += plan.preamble;
    out.append(program.substr(start));
    return out;
}

std::int64_t LineAtOffset(std::string_view program, std::size_t offset) {
    if (offset >= program.size()) return CountLines(program) + 1;
    std::int64_t line = 1;
    for (std::size_t i = 0;; ++line) {
        i = NextLine(program, TextEnd(program, i));
        if (offset < i) return line;
    }
}

}  // namespace ncferry::dnc
