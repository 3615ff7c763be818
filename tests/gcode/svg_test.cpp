// The SVG drawing, parsed back: its paths against the moves they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gcode/svg.h"

namespace ncferry::gcode {
namespace {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The path and circle elements of an SVG, with their attributes (a long path is too much for
// std::regex's recursion).
std::vector<Element> Elements(const std::string& svg) {
    std::vector<Element> out;
    std::size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const std::size_t nameEnd = svg.find_first_of(" />", at + 1);
        const std::size_t close = svg.find("/>", at);
        if (nameEnd == std::string::npos || close == std::string::npos) break;
        Element e{svg.substr(at + 1, nameEnd - at - 1), {}};
        if (e.name != "path" && e.name != "circle") {
            ++at;
            continue;
        }
        std::size_t i = nameEnd;
        while (true) {
            const std::size_t eq = svg.find("=\"", i);
            if (eq == std::string::npos || eq > close) break;
            const std::size_t nameStart = svg.rfind(' ', eq) + 1;
            const std::size_t valueEnd = svg.find('"', eq + 2);
            e.attributes[svg.substr(nameStart, eq - nameStart)] = svg.substr(eq + 2, valueEnd - eq - 2);
            i = valueEnd + 1;
        }
        out.push_back(std::move(e));
        at = close;
    }
    return out;
}

// The polylines of a path's "M x y L x y ... M x y x y ..." data, one per moveto.
std::vector<std::vector<std::pair<double, double>>> SubPaths(const std::string& d) {
    std::istringstream in(d);
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::string word;
    while (in >> word) {
        if (word == "M") lines.emplace_back();
        if (word == "M" || word == "L") continue;
        const double x = std::stod(word);
        in >> word;
        lines.back().emplace_back(x, std::stod(word));
    }
    return lines;
}

// All the points of a path that has one moveto.
std::vector<std::pair<double, double>> PathPoints(const std::string& d) {
    const auto lines = SubPaths(d);
    EXPECT_EQ(lines.size(), 1u) << d.substr(0, 200);
    return lines.empty() ? std::vector<std::pair<double, double>>{} : lines.front();
}

std::vector<Element> MovesOf(const std::vector<Element>& all) {
    std::vector<Element> out;
    for (const auto& e : all) {
        if (e.attributes.count("data-line")) out.push_back(e);
    }
    return out;
}

constexpr const char* kSquare =
    "%\r\nO0001 (SQUARE 50)\r\nG21 G90 G17\r\nT1 M06\r\nG00 X0 Y0 Z5.0\r\nM03 S3000\r\n"
    "G01 Z-2.0 F150\r\nG01 X50.0 F400\r\nY50.0\r\nX0\r\nY0\r\nG00 Z50.0\r\nM30\r\n%\r\n";

// The square from above in 800 x 600: 50 mm fill 552 pixels of height less the margins, so
// 11.04 pixels a millimetre, centred.
TEST(Svg, SquareFromAbove) {
    const Toolpath t = Interpret(kSquare);
    const std::string svg = ToSvg(t, {View::XY, 800, 600, "O0001 <square> & more"});
    EXPECT_NE(svg.find("<title>O0001 &lt;square&gt; &amp; more</title>"), std::string::npos);
    EXPECT_NE(svg.find("data-unit=\"mm\""), std::string::npos);
    const auto moves = MovesOf(Elements(svg));
    ASSERT_EQ(moves.size(), t.moves.size());
    // Line 8: G01 X50 from the origin.
    const Element& first = moves[3];
    EXPECT_EQ(first.attributes.at("data-line"), "8");
    EXPECT_EQ(first.attributes.at("class"), "feed");
    EXPECT_EQ(first.attributes.at("d"), "M 124.00 576.00 L 676.00 576.00");
    EXPECT_EQ(moves[0].name, "circle");  // the tool change, a mark
    EXPECT_EQ(moves[0].attributes.at("class"), "tool");
    EXPECT_EQ(moves[1].attributes.at("class"), "rapid");
    // The scale bar: 752 / 5 pixels are 13.6 mm, so 10 mm.
    EXPECT_NE(svg.find("data-length=\"10\">10 mm</text>"), std::string::npos);
    EXPECT_NE(svg.find(">G54</text>"), std::string::npos);
}

// Every move's path starts and ends where the view puts the move, in every view; arcs pass
// through points on their circle; holes are marks from above and lines from the side.
TEST(Svg, PathsFollowTheMovesInEveryView) {
    const Toolpath t = Interpret(
        "G21 G90 G55 G0 X10 Y0 Z5\nG1 Z-1 F100\nG3 X-10 Y0 I-10 J0\nG2 X10 Y0 Z-3 R10\n"
        "G0 Z20\nG99 G81 X30 Y10 Z-8 R2 F80\nG80\nG18 G2 X40 Z-8 K-10\n");
    ASSERT_TRUE(t.problems.empty()) << t.problems[0].text;
    for (const View view : {View::XY, View::XZ, View::YZ, View::Iso}) {
        SCOPED_TRACE(std::string(ViewName(view)));
        const std::string svg = ToSvg(t, {view, 640, 480, {}});
        const auto moves = MovesOf(Elements(svg));
        ASSERT_EQ(moves.size(), t.moves.size());
        const Fit fit = FitBox(ViewExtents(t, view), 640, 480, kSvgMargin);
        for (std::size_t i = 0; i < t.moves.size(); ++i) {
            const Move& m = t.moves[i];
            SCOPED_TRACE("line " + std::to_string(m.line));
            const Element& e = moves[i];
            EXPECT_EQ(e.attributes.at("data-line"), std::to_string(m.line));
            EXPECT_EQ(e.attributes.at("class"), MoveClass(m));
            const Flat start = Project(view, m.start), end = Project(view, m.end);
            if (e.name == "circle") {
                EXPECT_EQ(m.kind, MoveKind::Drill);
                EXPECT_EQ(view, View::XY);
                EXPECT_NEAR(std::stod(e.attributes.at("cx")), fit.PixelX(start), 0.006);
                EXPECT_NEAR(std::stod(e.attributes.at("cy")), fit.PixelY(start), 0.006);
                continue;
            }
            const auto points = PathPoints(e.attributes.at("d"));
            ASSERT_GE(points.size(), 2u);
            EXPECT_NEAR(points.front().first, fit.PixelX(start), 0.006);
            EXPECT_NEAR(points.front().second, fit.PixelY(start), 0.006);
            EXPECT_NEAR(points.back().first, fit.PixelX(end), 0.006);
            EXPECT_NEAR(points.back().second, fit.PixelY(end), 0.006);
            if (IsArc(m) && view == View::XY && m.plane == Plane::XY) {
                // A half turn in steps of at most 5 degrees, each point on the circle.
                EXPECT_GE(points.size(), 37u);
                const Flat c = Project(view, m.centre);
                for (const auto& [x, y] : points) {
                    EXPECT_NEAR(std::hypot(x - fit.PixelX(c), y - fit.PixelY(c)), ArcRadius(m) * fit.scale, 0.02);
                }
            }
        }
        EXPECT_NE(svg.find(">G55</text>"), std::string::npos);
    }
}

// A long program: runs of moves merged, sub-pixel steps dropped, the file stays small.
TEST(Svg, LongProgramsAreMerged) {
    std::string program = "G21 G90 G0 X0 Y0\nG1 F1000\n";
    for (int i = 0; i < 60000; ++i) {
        program += "X" + std::to_string(i % 100) + ".0" + std::to_string(i % 10) + " Y" +
                   std::to_string((i / 100) % 50) + "\n";
    }
    const Toolpath t = Interpret(program);
    ASSERT_GT(t.moves.size(), kMergeAbove);
    const std::string svg = ToSvg(t, {View::XY, 400, 300, {}});
    const auto elements = Elements(svg);
    EXPECT_LT(elements.size(), t.moves.size() / 10);
    EXPECT_LT(svg.size(), t.moves.size() * 20);
}

// Moves far shorter than a pixel (0.0001 mm, a spiral of 10 mm in a 2 mm square, runs of
// rapids in it): merged, the drawing stays within half a pixel of every move's end and every
// point drawn lies within half a pixel of the moves, at a few bytes per pixel of the way.
TEST(Svg, SubPixelMovesMergeWithinHalfAPixel) {
    Toolpath t;
    constexpr int kMoves = 100000;
    Point at{1, 0, 0};
    double angle = 0;
    for (int i = 0; i < kMoves; ++i) {
        const double radius = 1 - 0.5 * static_cast<double>(i) / kMoves;
        angle += 0.0001 / radius;
        const Point next{static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0};
        Move m;
        m.kind = i / 1000 % 25 == 7 ? MoveKind::Rapid : MoveKind::Feed;
        m.feed = 100;
        m.start = at;
        m.end = next;
        m.line = static_cast<std::uint32_t>(i + 1);
        t.moves.push_back(m);
        t.extents.Add(at);
        t.extents.Add(next);
        at = next;
    }
    const std::string svg = ToSvg(t, {View::XY, 400, 300, {}});
    EXPECT_LT(svg.size(), 200'000u);  // 2 bytes a move; written one by one, 14
    const Fit fit = FitBox(ViewExtents(t, View::XY), 400, 300, kSvgMargin);
    ASSERT_GT(fit.scale, 100);  // a move is about a hundredth of a pixel

    // Points and segments by the pixel they are in, to find the near ones.
    using Pixel = std::pair<long, long>;
    const auto cell = [](double x, double y) { return Pixel{std::lround(std::floor(x)), std::lround(std::floor(y))}; };
    std::map<Pixel, std::vector<std::pair<Flat, Flat>>> segments;
    std::vector<Flat> drawn;
    for (const Element& e : Elements(svg)) {
        if (e.name != "path" || (e.attributes.at("class") != "feed" && e.attributes.at("class") != "rapid")) continue;
        for (const auto& points : SubPaths(e.attributes.at("d"))) {
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Flat a{points[i].first, points[i].second};
                drawn.push_back(a);
                const Flat b = i + 1 < points.size() ? Flat{points[i + 1].first, points[i + 1].second} : a;
                for (double f = 0; f <= 1; f += 0.25) {
                    segments[cell(a.u + (b.u - a.u) * f, a.v + (b.v - a.v) * f)].emplace_back(a, b);
                }
            }
        }
    }
    const auto near = [&](double x, double y, double within) {
        const Pixel c = cell(x, y);
        for (long dx = -1; dx <= 1; ++dx) {
            for (long dy = -1; dy <= 1; ++dy) {
                const auto found = segments.find({c.first + dx, c.second + dy});
                if (found == segments.end()) continue;
                for (const auto& [a, b] : found->second) {
                    const double lu = b.u - a.u, lv = b.v - a.v, length2 = lu * lu + lv * lv;
                    const double along = length2 > 0 ? ((x - a.u) * lu + (y - a.v) * lv) / length2 : 0;
                    const double f = std::clamp(along, 0.0, 1.0);
                    if (std::hypot(x - a.u - f * lu, y - a.v - f * lv) <= within) return true;
                }
            }
        }
        return false;
    };
    // Half a pixel, and the two decimals written.
    int far = 0;
    for (const Move& m : t.moves) {
        const Flat p = Project(View::XY, m.end);
        if (!near(fit.PixelX(p), fit.PixelY(p), 0.26)) ++far;
    }
    EXPECT_EQ(far, 0);
    // Every point drawn is where a move starts or ends, the moves being a hundredth of a pixel
    // long.
    segments.clear();
    const auto add = [&](const Point& p) {
        const Flat f{fit.PixelX(Project(View::XY, p)), fit.PixelY(Project(View::XY, p))};
        segments[cell(f.u, f.v)].emplace_back(f, f);
    };
    add(t.moves.front().start);
    for (const Move& m : t.moves) add(m.end);
    for (const Flat& d : drawn) {
        if (!near(d.u, d.v, 0.02)) ++far;
    }
    EXPECT_EQ(far, 0);
}

// A raster whose rows lie far closer than a pixel passes over the same pixels again and
// again: each stretch is drawn once, and what is drawn is still every row's way.
TEST(Svg, OverlappingPassesAreDrawnOnce) {
    Toolpath t;
    constexpr int kRows = 200000;
    Point at{0, 0, 0};
    const auto add = [&](Point next, MoveKind kind) {
        Move m;
        m.kind = kind;
        m.feed = 1000;
        m.start = at;
        m.end = next;
        m.line = static_cast<std::uint32_t>(t.moves.size() + 1);
        t.moves.push_back(m);
        t.extents.Add(at);
        t.extents.Add(next);
        at = next;
    };
    for (int row = 0; row < kRows; ++row) {
        const float y = static_cast<float>(row) * 0.0001f;
        add({row % 2 == 0 ? 50.0f : 0.0f, y, 0}, MoveKind::Feed);
        add({at.x, y + 0.0001f, 0}, MoveKind::Feed);
        if (row % 1000 == 999) add({at.x, at.y, 5}, MoveKind::Rapid);  // a lift now and then
    }
    const std::string svg = ToSvg(t, {View::XY, 400, 300, {}});
    EXPECT_LT(svg.size(), 100'000u);  // a row per quarter pixel, not megabytes of rows

    // Every row's ends lie on a stroke drawn; every stroke drawn lies along a row.
    const Fit fit = FitBox(ViewExtents(t, View::XY), 400, 300, kSvgMargin);
    std::vector<std::pair<Flat, Flat>> strokes;
    for (const Element& e : Elements(svg)) {
        if (e.name != "path" || e.attributes.at("class") != "feed") continue;
        for (const auto& points : SubPaths(e.attributes.at("d"))) {
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                strokes.emplace_back(Flat{points[i].first, points[i].second},
                                     Flat{points[i + 1].first, points[i + 1].second});
            }
        }
    }
    const auto onStroke = [&](double x, double y) {
        for (const auto& [a, b] : strokes) {
            const double lu = b.u - a.u, lv = b.v - a.v, length2 = lu * lu + lv * lv;
            const double f = length2 > 0 ? std::clamp(((x - a.u) * lu + (y - a.v) * lv) / length2, 0.0, 1.0) : 0;
            if (std::hypot(x - a.u - f * lu, y - a.v - f * lv) <= 0.51) return true;
        }
        return false;
    };
    int far = 0;
    for (std::size_t i = 0; i < t.moves.size(); i += 997) {
        const Flat p = Project(View::XY, t.moves[i].end);
        if (!onStroke(fit.PixelX(p), fit.PixelY(p))) ++far;
    }
    EXPECT_EQ(far, 0);
    const double left = fit.PixelX({0, 0}), right = fit.PixelX({50, 0});
    const double bottom = fit.PixelY({0, 0}), top = fit.PixelY({0, 20});
    for (const auto& [a, b] : strokes) {
        // Along a row, or up a row's end, within the rows' band.
        const bool horizontal = std::fabs(a.v - b.v) <= 0.5;
        const bool atEnd = std::fabs(a.u - b.u) <= 0.5 && (std::fabs(a.u - left) <= 0.5 || std::fabs(a.u - right) <= 0.5);
        EXPECT_TRUE(horizontal || atEnd) << a.u << "," << a.v << " " << b.u << "," << b.v;
        EXPECT_GE(std::min(a.v, b.v), top - 0.5);
        EXPECT_LE(std::max(a.v, b.v), bottom + 0.5);
    }
}

TEST(Svg, ViewsAndScaleBars) {
    for (const char* name : {"xy", "xz", "yz", "iso"}) {
        View v{};
        ASSERT_TRUE(ParseView(name, v));
        EXPECT_EQ(ViewName(v), name);
    }
    View v{};
    EXPECT_FALSE(ParseView("top", v));
    EXPECT_EQ(ScaleBarLength(13.6), 10);
    EXPECT_EQ(ScaleBarLength(0.37), 0.2);
    EXPECT_EQ(ScaleBarLength(600), 500);
    // An empty program still makes a picture.
    const std::string empty = ToSvg(Interpret(""), {});
    EXPECT_NE(empty.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::gcode
