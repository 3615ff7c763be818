/*
 * Draws a toolpath as batches of coloured lines and turns the mouse into panning, zooming and
 * picking. Points are projected for the current view and mapped to pixels through `fit_`, which
 * Paint, ToPixel and MoveAt share, so a click is judged against the same picture that is drawn.
 * The setters and mouse handlers only change state and invalidate the canvas; Paint then rebuilds
 * the picture from that state. `fitted_` holds while `fit_` comes from Fit: wheel and drag clear
 * it, and a resize refits only while it is set.
 */
#include "gcode/gui/toolpath_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ncferry::gcode {

namespace {

constexpr double kMargin = 24;
// Drilled holes seen from above: circles of this radius in pixels.
constexpr double kHoleRadius = 3;

constexpr ui::Color kWhite{255, 255, 255};
constexpr ui::Color kNoMovesText{0x80, 0x80, 0x80};
constexpr ui::Color kExtents{0xbb, 0xbb, 0xbb};
constexpr ui::Color kOrigin{0x22, 0xaa, 0x22};
constexpr ui::Color kMarker{0xff, 0x8c, 0x00};

// The values index Paint's per-style arrays, which kStyleCount sizes. A new style also needs its
// pen in PenOf and a place in Paint's drawing order, or its lines are collected and not drawn.
enum Style { kRapid, kFeed, kBad, kDrill, kSent, kSelected, kStyleCount };

struct Pen {
    ui::Color color;
    double width;
    ui::PenStyle style = ui::PenStyle::Solid;
};

Pen PenOf(Style s) {
    switch (s) {
        case kRapid:
            return {{0x88, 0x88, 0x88}, 1, ui::PenStyle::Dash};
        case kFeed:
            return {{0x0a, 0x5c, 0xc2}, 1.2};
        case kBad:
            return {{0xd1, 0x11, 0x11}, 2};
        case kDrill:
            return {{0x7a, 0x3d, 0xb8}, 1.5};
        case kSent:
            return {{0x1f, 0x9d, 0x3a}, 2};
        case kSelected:
            return {{0xff, 0x8c, 0x00}, 3};
        case kStyleCount:
            break;
    }
    return {ui::kBlack, 1};
}

void Use(ui::Painter& painter, const Pen& pen) {
    painter.SetPen(pen.color, pen.width, pen.style);
}

// These kinds get no line in the drawing: Paint shows them as a dot, and only while their line is
// selected.
bool IsMarker(const Move& m) {
    return m.kind == MoveKind::Home || m.kind == MoveKind::Machine || m.kind == MoveKind::SubCall ||
           m.kind == MoveKind::ToolChange;
}

double Distance(ui::Point a, ui::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double SegmentDistance(ui::Point p, ui::Point a, ui::Point b) {
    const double abx = b.x - a.x, aby = b.y - a.y;
    const double len2 = abx * abx + aby * aby;
    // `t` is the foot of the perpendicular along the segment, held to its ends; a segment of no
    // length counts as its point `a`. For p (5,3) and a segment from (0,0) to (4,0), 20/16 is held
    // to 1 and the distance is that to (4,0), about 3.16.
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / len2, 0.0, 1.0) : 0.0;
    return Distance(p, {a.x + t * abx, a.y + t * aby});
}

ui::Point PixelOf(const gcode::Fit& fit, const Flat& f) {
    return {fit.PixelX(f), fit.PixelY(f)};
}

// Whether a line's box touches the visible area: a line that only crosses it, its ends
// outside, is drawn too.
struct Visible {
    double left, top, right, bottom;
    // Compares boxes only: a slanted line passing outside a corner may be let through, which costs
    // a needless line, but a line that shows is not dropped.
    bool Touches(ui::Point a, ui::Point b) const {
        return std::max(a.x, b.x) >= left && std::min(a.x, b.x) <= right &&
               std::max(a.y, b.y) >= top && std::min(a.y, b.y) <= bottom;
    }
};

// The scale bar's length as a short number: 0.5, 20, 1e-05.
std::string ShortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

ToolpathView::ToolpathView(ui::Canvas& canvas) : canvas_(canvas) {
    // The handlers capture `this`, so the view has to stay at its address for as long as the
    // canvas can send events.
    canvas_.OnPaint = [this](ui::Painter& painter) { Paint(painter); };
    canvas_.OnMouseWheel = [this](ui::Point at, double steps) { Wheel(at, steps); };
    canvas_.OnMouseDown = [this](const ui::MouseEvent& e) { Press(e); };
    canvas_.OnMouseMove = [this](const ui::MouseEvent& e) { Drag(e); };
    canvas_.OnMouseUp = [this](const ui::MouseEvent& e) { Release(e); };
    canvas_.OnResize = [this] { FollowSize(); };
}

// The selected and sent lines are kept, so a caller that shows another program sets them anew. A
// null toolpath is allowed: Fit falls back to a default mapping and Paint writes "No moves".
void ToolpathView::SetToolpath(std::shared_ptr<const Toolpath> toolpath) {
    path_ = std::move(toolpath);
    Fit();
}

void ToolpathView::SetView(View view) {
    view_ = view;
    Fit();
}

void ToolpathView::Fit() {
    fitted_ = true;
    fit_ = path_ ? FitBox(ViewExtents(*path_, view_), Width(), Height(), kMargin) : gcode::Fit{};
    canvas_.Invalidate();
}

void ToolpathView::SetSelectedLine(std::int64_t line) {
    // The main window calls this on caret moves; a caret that stays within its line costs no
    // repaint.
    if (line == selectedLine_) return;
    selectedLine_ = line;
    canvas_.Invalidate();
}

void ToolpathView::SetSentLine(std::int64_t line) {
    if (line == sentLine_) return;
    sentLine_ = line;
    canvas_.Invalidate();
}

ui::Point ToolpathView::ToPixel(const Point& p) const {
    return PixelOf(fit_, Project(view_, p));
}

int ToolpathView::MoveAt(ui::Point pixel, double within) const {
    if (!path_) return -1;
    int best = -1;
    double bestDistance = within;
    bool bestHole = false;
    std::vector<Flat> points;
    // Half a pixel expressed in program units, for MovePoints: at 10 pixels per unit it is 0.05.
    const double tolerance = fit_.scale > 0 ? 0.5 / fit_.scale : 0;
    for (std::size_t i = 0; i < path_->moves.size(); ++i) {
        const Move& m = path_->moves[i];
        points.clear();
        MovePoints(m, view_, points, tolerance);
        ui::Point previous = PixelOf(fit_, points[0]);
        double d = Distance(pixel, previous);
        for (std::size_t k = 1; k < points.size(); ++k) {
            const ui::Point next = PixelOf(fit_, points[k]);
            d = std::min(d, SegmentDistance(pixel, previous, next));
            previous = next;
        }
        // Seen from above a hole is its circle, drawn over every line: within it the hole is
        // what a click means, not the rapid that leaves it for the next one.
        const bool hole = m.kind == MoveKind::Drill && view_ == View::XY;
        // Measured from the circle's edge: 5 pixels from the centre counts as 2, and anywhere
        // inside counts as 0.
        if (hole) d = std::max(0.0, d - kHoleRadius);
        // The later of equally near moves: the one drawn on top.
        if (d < bestDistance || (d == bestDistance && (hole || !bestHole))) {
            // On a tie a line does not displace a hole: where a later rapid crosses a hole's
            // circle both are at 0 and the hole stays. The search starts at `within`, so a move
            // exactly that far away still counts.
            bestDistance = d;
            best = static_cast<int>(i);
            bestHole = hole;
        }
    }
    return best;
}

void ToolpathView::Paint(ui::Painter& painter) {
    const double width = Width(), height = Height();
    const ui::Rect all{0, 0, canvas_.Bounds().width, canvas_.Bounds().height};
    painter.FillRect(all, kWhite);
    drawnSegments_ = 0;
    if (!path_ || path_->moves.empty()) {
        painter.SetPen(kNoMovesText);
        painter.DrawTextCentered(all, "No moves");
        return;
    }
    const Toolpath& t = *path_;

    // Extents and the origin first, under the moves.
    const FlatBox box = ViewExtents(t, view_);
    painter.SetPen(kExtents, 1, ui::PenStyle::Dot);
    painter.SetBrush(ui::kNoColor);
    // Pixel rows grow downwards while V grows upwards, so the top left corner pairs the smallest U
    // with the largest V.
    painter.DrawRect(PixelOf(fit_, {box.minU, box.maxV}), PixelOf(fit_, {box.maxU, box.minV}));
    const ui::Point zero = ToPixel({0, 0, 0});
    painter.SetPen(kOrigin, 1.5);
    painter.DrawLine({zero.x - 8, zero.y}, {zero.x + 8, zero.y});
    painter.DrawLine({zero.x, zero.y - 8}, {zero.x, zero.y + 8});

    // Lines by style, as pairs of points; a point less than a pixel from the last one drawn in
    // its style is merged into the next.
    std::array<std::vector<ui::Point>, kStyleCount> lines;
    std::array<ui::Point, kStyleCount> last;
    std::array<bool, kStyleCount> started{};
    std::vector<ui::Point> marks, holes;
    std::vector<Flat> points;
    const double tolerance = fit_.scale > 0 ? 0.25 / fit_.scale : 0;
    // The 4 pixels beyond each edge keep lines whose centre lies just outside but whose width
    // reaches in.
    const Visible visible{-4, -4, width + 4, height + 4};
    for (const Move& m : t.moves) {
        if (IsMarker(m)) {
            if (m.line == selectedLine_) marks.push_back(ToPixel(m.end));
            continue;
        }
        Style style = kFeed;
        if (m.line == selectedLine_)
            style = kSelected;
        else if (sentLine_ > 0 && m.line <= sentLine_)
            style = kSent;
        else if (m.flags & (kBadArc | kNoFeed))
            style = kBad;
        else if (m.kind == MoveKind::Rapid)
            style = kRapid;
        else if (m.kind == MoveKind::Drill)
            style = kDrill;
        const auto s = static_cast<std::size_t>(style);
        if (m.kind == MoveKind::Drill && view_ == View::XY) {
            holes.push_back(ToPixel(m.start));
            if (style != kDrill) {
                // A dot in the hole's style, under its circle.
                lines[s].push_back(holes.back());
                lines[s].push_back({holes.back().x + 0.01, holes.back().y});
            }
            continue;
        }
        points.clear();
        MovePoints(m, view_, points, tolerance);
        const ui::Point from = PixelOf(fit_, points[0]);
        // A start less than a pixel from the style's last point continues from that point, so tiny
        // moves add up instead of vanishing: after points at 0.3, 0.6 and 0.9 are skipped, the one
        // at 1.2 draws a single line from 0.
        if (!started[s] || Distance(from, last[s]) >= 1) {
            last[s] = from;
            started[s] = true;
        }
        for (std::size_t k = 1; k < points.size(); ++k) {
            const ui::Point to = PixelOf(fit_, points[k]);
            // Selected moves are not merged, so that even a very short one leaves a mark.
            if (Distance(to, last[s]) < 1 && style != kSelected) continue;
            if (visible.Touches(last[s], to)) {
                lines[s].push_back(last[s]);
                lines[s].push_back(to);
            }
            // Moved on even when the line was outside the visible area, or the next one would
            // start from a stale point.
            last[s] = to;
        }
    }
    // This is the drawing order, later over earlier, and it differs from the enum's: bad lines
    // cover drill lines, and the selection lies on top.
    for (const Style s : {kRapid, kFeed, kDrill, kBad, kSent, kSelected}) {
        const auto& v = lines[static_cast<std::size_t>(s)];
        if (v.empty()) continue;
        Use(painter, PenOf(s));
        painter.DrawLines(v);
        drawnSegments_ += static_cast<int>(v.size() / 2);
    }
    // The circles go over all lines, which is what MoveAt's preference for holes on a tie relies
    // on.
    Use(painter, PenOf(kDrill));
    painter.SetBrush(ui::kNoColor);
    for (const ui::Point& h : holes) painter.DrawEllipse(h, kHoleRadius, kHoleRadius);
    painter.SetPen(ui::kNoColor, 1, ui::PenStyle::None);
    painter.SetBrush(kMarker);
    for (const ui::Point& p : marks) painter.DrawEllipse(p, 4, 4);
    painter.SetBrush(ui::kNoColor);

    // The scale bar, in the program's unit.
    const double bar = ScaleBarLength((width - 2 * kMargin) / 5 / fit_.scale);
    const double y = height - 10;
    painter.SetPen(ui::kBlack, 1.5);
    // ScaleBarLength was offered a fifth of the width between the margins, in program units: 748
    // pixels at scale 4 give 140 pixels, or 35 units. Multiplying by the scale turns its answer
    // back into pixels.
    painter.DrawLine({kMargin, y}, {kMargin + bar * fit_.scale, y});
    painter.DrawText({kMargin, y - 4}, ShortNumber(bar) + " " + std::string(UnitName(t.unit)));
}

void ToolpathView::Wheel(ui::Point at, double steps) {
    if (steps == 0 || !path_) return;
    const double factor = std::pow(1.25, steps);
    // The limits keep the scale above zero, since later wheel steps and the scale bar divide by
    // it.
    const double newScale = std::clamp(fit_.scale * factor, 1e-6, 1e9);
    // The point under the pointer stays under it.
    const double u = (at.x - fit_.offsetX) / fit_.scale;
    const double v = (fit_.offsetY - at.y) / fit_.scale;
    // `u` and `v` had to be taken with the old scale and offsets. With offset 100, scale 2 and the
    // pointer at 300, `u` is 100; one step makes the scale 2.5 and the offset 50, and 50 + 100 *
    // 2.5 is 300 again.
    fit_.scale = newScale;
    fit_.offsetX = at.x - u * newScale;
    fit_.offsetY = at.y + v * newScale;
    fitted_ = false;
    canvas_.Invalidate();
}

void ToolpathView::Press(const ui::MouseEvent& e) {
    if (e.button != ui::MouseButton::Left) return;
    pressed_ = true;
    dragged_ = false;
    pressedAt_ = lastDrag_ = e.at;
}

void ToolpathView::Drag(const ui::MouseEvent& e) {
    if (!pressed_) return;
    const ui::Point at = e.at;
    // Under 3 pixels the press can still become a click. Once past that it stays a drag, even if
    // the pointer returns to where it started.
    if (!dragged_ && Distance(at, pressedAt_) < 3) return;
    dragged_ = true;
    // `lastDrag_` still holds the press point at the first step, so the drawing catches up the
    // pixels the threshold held back.
    fit_.offsetX += at.x - lastDrag_.x;
    fit_.offsetY += at.y - lastDrag_.y;
    lastDrag_ = at;
    fitted_ = false;
    canvas_.Invalidate();
}

void ToolpathView::Release(const ui::MouseEvent& e) {
    if (e.button != ui::MouseButton::Left || !pressed_) return;
    pressed_ = false;
    if (dragged_ || !path_) return;
    const int index = MoveAt(e.at);
    // A click on empty ground leaves the selection as it was.
    if (index < 0) return;
    const std::int64_t line = path_->moves[static_cast<std::size_t>(index)].line;
    // Selected here before the callback, so the highlight appears even when the main window
    // ignores the click during a DNC run.
    SetSelectedLine(line);
    if (OnMoveClicked) OnMoveClicked(line);
}

void ToolpathView::FollowSize() {
    // After a pan or zoom the scale and offsets stay put, and a resize only uncovers or hides
    // drawing at the right and bottom.
    if (fitted_) Fit();
}

}  // namespace ncferry::gcode
