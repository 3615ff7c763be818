#include "gcode/svg.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
    const auto flush = [&] {
        if (pathClass == nullptr) return;
        if (pending) {
            path += ' ';
            AppendPoint(path, endX, endY);
            pending = false;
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
            path = "M ";
            AppendPoint(path, x0, y0);
            path += " L";
            lastX = endX = x0;
            lastY = endY = y0;
        }
        // A point within the tolerance of the last one written is left out: the line from that
        // one to the next written stays within the tolerance of the way between them.
        for (std::size_t i = 1; i < points.size(); ++i) {
            endX = fit.PixelX(points[i]);
            endY = fit.PixelY(points[i]);
            pending = std::hypot(endX - lastX, endY - lastY) < kMergeTolerance;
            if (pending) continue;
            path += ' ';
            AppendPoint(path, endX, endY);
            lastX = endX;
            lastY = endY;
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
