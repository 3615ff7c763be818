#include "gcode/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace ncferry::gcode {

namespace {

// Two decimals: a drawing is mostly numbers, and printf's are slow.
void AppendNumber(std::string& out, double v) {
    const double hundredths = std::round(v * 100);
    if (!(std::fabs(hundredths) < 1e15)) {  // far outside the picture, or not a number
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", v);
        out += text;
        return;
    }
    auto n = static_cast<long long>(hundredths);
    char text[32];
    char* p = text;
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    p = std::to_chars(p, text + sizeof text - 3, n / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + n / 10 % 10);
    *p++ = static_cast<char>('0' + n % 10);
    out.append(text, static_cast<std::size_t>(p - text));
}

void AppendLine(std::string& out, std::uint32_t line) {
    char text[16];
    out.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, line).ptr - text));
}

// "x y"
void AppendPoint(std::string& out, double x, double y) {
    AppendNumber(out, x);
    out += ' ';
    AppendNumber(out, y);
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
        }
    }
}

// A written segment on the quarter-pixel grid, the same whichever way it was drawn.
struct GridSegment {
    std::int32_t ax, ay, bx, by;
    const char* cls;
    bool operator==(const GridSegment&) const = default;
};

struct GridSegmentHash {
    std::size_t operator()(const GridSegment& s) const {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::int32_t v : {s.ax, s.ay, s.bx, s.by}) {
            h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
        }
        return static_cast<std::size_t>(h ^ reinterpret_cast<std::uintptr_t>(s.cls));
    }
};

std::int32_t OnGrid(double pixels) {
    return static_cast<std::int32_t>(std::clamp(std::round(pixels / kMergeTolerance), -1e9, 1e9));
}

GridSegment SegmentOnGrid(double x0, double y0, double x1, double y1, const char* cls) {
    GridSegment s{OnGrid(x0), OnGrid(y0), OnGrid(x1), OnGrid(y1), cls};
    if (std::tie(s.bx, s.by) < std::tie(s.ax, s.ay)) {
        std::swap(s.ax, s.bx);
        std::swap(s.ay, s.by);
    }
    return s;
}

// Segments remembered to leave out repeats: enough for every quarter-pixel segment of a
// busy picture, bounded so a huge program cannot take the memory.
constexpr std::size_t kSegmentsRemembered = 1 << 20;

bool IsMarker(const Move& m) {
    return m.kind == MoveKind::Home || m.kind == MoveKind::Machine || m.kind == MoveKind::SubCall ||
           m.kind == MoveKind::ToolChange;
}

}  // namespace

const char* MoveClass(const Move& m) {
    if (m.flags & kBadArc) return "bad";
    switch (m.kind) {
        case MoveKind::Rapid: return "rapid";
        case MoveKind::Feed: return (m.flags & kNoFeed) ? "bad" : "feed";
        case MoveKind::ArcCw:
        case MoveKind::ArcCcw: return (m.flags & kNoFeed) ? "bad" : "arc";
        case MoveKind::Drill: return "drill";
        case MoveKind::Home: return "home";
        case MoveKind::Machine: return "machine";
        case MoveKind::SubCall: return "subprogram";
        case MoveKind::ToolChange: return "tool";
    }
    return "move";
}

std::string ToSvg(const Toolpath& t, const SvgOptions& o) {
    const double width = std::max(o.width, 16), height = std::max(o.height, 16);
    const FlatBox box = ViewExtents(t, o.view);
    const Fit fit = FitBox(box, width, height, kSvgMargin);
    const bool merge = t.moves.size() > kMergeAbove;

    std::string out;
    out.reserve(256 + t.moves.size() * (merge ? 16 : 64));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    out += std::to_string(static_cast<int>(width)) + "\" height=\"" + std::to_string(static_cast<int>(height));
    out += "\" viewBox=\"0 0 " + std::to_string(static_cast<int>(width)) + " " +
           std::to_string(static_cast<int>(height)) + "\" data-view=\"" + std::string(ViewName(o.view)) +
           "\" data-unit=\"" + std::string(UnitName(t.unit)) + "\">\n";
    if (!o.title.empty()) {
        out += "<title>";
        AppendEscaped(out, o.title);
        out += "</title>\n";
    }
    out += "<style>path{fill:none;stroke-width:1.2}.rapid{stroke:#888;stroke-dasharray:5 3}"
           ".feed,.arc{stroke:#0a5cc2}.drill{stroke:#7a3db8;fill:none}.bad{stroke:#d11;stroke-width:2}"
           ".home,.machine,.subprogram,.tool{fill:#e69a00;stroke:none}.origin{stroke:#2a2;fill:none}"
           ".extents{stroke:#bbb;stroke-dasharray:2 2;fill:none}.scale{stroke:#000}"
           "text{font:11px sans-serif}</style>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

    if (!box.empty) {
        out += "<rect class=\"extents\" x=\"";
        AppendNumber(out, fit.PixelX({box.minU, 0}));
        out += "\" y=\"";
        AppendNumber(out, fit.PixelY({0, box.maxV}));
        out += "\" width=\"";
        AppendNumber(out, (box.maxU - box.minU) * fit.scale);
        out += "\" height=\"";
        AppendNumber(out, (box.maxV - box.minV) * fit.scale);
        out += "\"/>\n";
    }

    out += "<g id=\"moves\">\n";
    std::vector<Flat> points;
    std::string path;       // the merged path being built
    const char* pathClass = nullptr;
    double lastX = 0, lastY = 0;  // the last point written into it
    double endX = 0, endY = 0;    // where its moves end
    bool pending = false;         // that end is not written yet
    bool lifted = false;          // the pen moved without drawing to the last point
    bool drewAny = false;         // the path draws something
    // A segment drawn before on the quarter-pixel grid is left out: passes over one way many
    // times (a raster whose rows lie closer than a pixel) draw it once.
    std::unordered_set<GridSegment, GridSegmentHash> drawn;
    // Writes the segment from the last point written to (x, y), unless it was drawn before.
    const auto segmentTo = [&](double x, double y) {
        const GridSegment key = SegmentOnGrid(lastX, lastY, x, y, pathClass);
        const bool seen = drawn.size() < kSegmentsRemembered ? !drawn.insert(key).second
                                                             : drawn.count(key) != 0;
        if (seen) {
            lifted = true;
        } else {
            if (lifted) {
                path += " M ";
                AppendPoint(path, lastX, lastY);
                lifted = false;
            }
            path += ' ';
            AppendPoint(path, x, y);
            drewAny = true;
        }
        lastX = x;
        lastY = y;
    };
    const auto flush = [&] {
        if (pathClass == nullptr) return;
        if (pending) {
            segmentTo(endX, endY);
            pending = false;
        }
        lifted = false;
        if (!drewAny) {  // every segment of it was drawn before
            pathClass = nullptr;
            path.clear();
            return;
        }
        out += "<path class=\"";
        out += pathClass;
        out += "\" d=\"";
        out += path;
        out += "\"/>\n";
        pathClass = nullptr;
        path.clear();
    };
    // Tolerance of arcs: a quarter pixel.
    const double tolerance = fit.scale > 0 ? kMergeTolerance / fit.scale : 0;
    for (const Move& m : t.moves) {
        const char* cls = MoveClass(m);
        const bool hole = m.kind == MoveKind::Drill && o.view == View::XY;
        if (IsMarker(m) || hole) {
            flush();
            const Flat at = Project(o.view, m.kind == MoveKind::Drill ? m.start : m.end);
            out += "<circle class=\"";
            out += cls;
            out += hole ? "\" r=\"3" : "\" r=\"2.5";
            out += "\" data-line=\"";
            AppendLine(out, m.line);
            out += "\" cx=\"";
            AppendNumber(out, fit.PixelX(at));
            out += "\" cy=\"";
            AppendNumber(out, fit.PixelY(at));
            out += "\"/>\n";
            continue;
        }
        points.clear();
        MovePoints(m, o.view, points, merge ? tolerance : 0);
        if (!merge) {
            out += "<path class=\"";
            out += cls;
            out += "\" data-line=\"";
            AppendLine(out, m.line);
            out += "\" d=\"M";
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (i == 1) out += " L";
                out += ' ';
                AppendPoint(out, fit.PixelX(points[i]), fit.PixelY(points[i]));
            }
            out += "\"/>\n";
            continue;
        }
        const double x0 = fit.PixelX(points.front()), y0 = fit.PixelY(points.front());
        if (pathClass != cls || std::hypot(x0 - endX, y0 - endY) > kMergeTolerance) {
            flush();
            pathClass = cls;
            // Coordinates after a moveto are lines: no L needed, nor valid after a lift.
            path = "M ";
            AppendPoint(path, x0, y0);
            drewAny = false;
            lastX = endX = x0;
            lastY = endY = y0;
        }
        // A point within the tolerance of the last one written is left out: the line from that
        // one to the next written stays within the tolerance of the way between them.
        for (std::size_t i = 1; i < points.size(); ++i) {
            endX = fit.PixelX(points[i]);
            endY = fit.PixelY(points[i]);
            pending = std::hypot(endX - lastX, endY - lastY) < kMergeTolerance;
            if (!pending) segmentTo(endX, endY);
        }
    }
    flush();
    out += "</g>\n";

    // The origins of the work offsets used: all at the drawing's zero, for no machine data is
    // known; their names beside it.
    out += "<g id=\"origins\">\n";
    const Flat zero = Project(o.view, {0, 0, 0});
    const double zx = fit.PixelX(zero), zy = fit.PixelY(zero);
    std::string names;
    for (const std::string& name : OriginsUsed(t)) names += (names.empty() ? "" : ", ") + name;
    out += "<path class=\"origin\" d=\"M ";
    AppendPoint(out, zx - 8, zy);
    out += " L ";
    AppendPoint(out, zx + 8, zy);
    out += " M ";
    AppendPoint(out, zx, zy - 8);
    out += " L ";
    AppendPoint(out, zx, zy + 8);
    out += "\"/>\n<text x=\"";
    AppendNumber(out, zx + 10);
    out += "\" y=\"";
    AppendNumber(out, zy - 4);
    out += "\">";
    AppendEscaped(out, names.empty() ? "G54" : names);
    out += "</text>\n</g>\n";

    // The scale bar: a round length near a fifth of the picture.
    const double bar = ScaleBarLength((width - 2 * kSvgMargin) / 5 / fit.scale);
    const double barPixels = bar * fit.scale;
    char label[64];
    std::snprintf(label, sizeof label, "%g %s", bar, std::string(UnitName(t.unit)).c_str());
    out += "<g id=\"scale\"><path class=\"scale\" d=\"M ";
    AppendPoint(out, kSvgMargin, height - 10);
    out += " L ";
    AppendPoint(out, kSvgMargin + barPixels, height - 10);
    out += "\"/><text x=\"";
    AppendNumber(out, kSvgMargin);
    out += "\" y=\"";
    AppendNumber(out, height - 14);
    out += "\" data-length=\"";
    char length[32];
    std::snprintf(length, sizeof length, "%g", bar);
    out += length;
    out += "\">";
    out += label;
    out += "</text></g>\n</svg>\n";
    return out;
}

}  // namespace ncferry::gcode
