/*
 * Projects toolpath points onto a flat view and works out how that view fits a picture. Project
 * maps one point, MovePoints uses it to turn a move into a polyline, and ViewExtents gathers the
 * box that FitBox converts into a scale and offsets. Nothing is stored between calls, so the
 * caller has to use the same view for the box and for the points it draws with the resulting fit.
 */
#include "gcode/projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ncferry::gcode {

namespace {

const double kCos30 = std::cos(std::numbers::pi / 6);
constexpr double kSin30 = 0.5;
constexpr double kMaxStep = std::numbers::pi / 36;     // 5 degrees
constexpr double kFineStep = std::numbers::pi / 180;   // 1 degree
constexpr double kCoarseStep = std::numbers::pi / 18;  // 10 degrees

}  // namespace

// Names match exactly, in lower case; for any other name view is left untouched.
bool ParseView(std::string_view name, View& view) {
    if (name == "xy") view = View::XY;
    else if (name == "xz") view = View::XZ;
    else if (name == "yz") view = View::YZ;
    else if (name == "iso") view = View::Iso;
    else return false;
    return true;
}

std::string_view ViewName(View view) {
    switch (view) {
        case View::XZ: return "xz";
        case View::YZ: return "yz";
        case View::Iso: return "iso";
        case View::XY: break;
    }
    return "xy";
}

// In the isometric view a unit along X lands at about (0.87, -0.5), one along Y at (0.87, 0.5) and
// one along Z at (0, 1).
Flat Project(View view, const Point& p) {
    switch (view) {
        case View::XZ: return {p.x, p.z};
        case View::YZ: return {p.y, p.z};
        // X to the lower right, Y to the upper right, Z up.
        case View::Iso: return {(p.x + p.y) * kCos30, (p.y - p.x) * kSin30 + p.z};
        case View::XY: break;
    }
    return {p.x, p.y};
}

// Appends without clearing out, and adds at least two points even for a move of no length.
void MovePoints(const Move& m, View view, std::vector<Flat>& out, double tolerance) {
    out.push_back(Project(view, m.start));
    if (IsArc(m)) {
        const ArcWalk arc(m);
        const double sweep = std::fabs(arc.Sweep());
        double step = kMaxStep;
        const double radius = arc.Radius();
        // The chord's distance from the arc stays within the tolerance: fine steps for an arc
        // that fills the picture, coarse ones for one smaller than a few pixels.
        if (tolerance > 0) {
            // A chord over the angle s lies r * (1 - cos(s / 2)) from its arc, solved here for s.
            // Radius 1000 with tolerance 0.1 gives about 1.6 degrees; radius 10 gives about 16,
            // cut to 10.
            const double fit = radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : kCoarseStep;
            step = std::clamp(fit, kFineStep, kCoarseStep);
        }
        // Rounding up keeps the real step no longer than the chosen one: 92 degrees in steps of 5
        // make 19 chords.
        const int steps = std::clamp(static_cast<int>(std::ceil(sweep / step)), 1, 720);
        for (int i = 1; i < steps; ++i) out.push_back(Project(view, arc.At(static_cast<double>(i) / steps)));
    }
    out.push_back(Project(view, m.end));
}

void FlatBox::Add(const Flat& f) {
    // The first point replaces the zeros, which would otherwise stretch the box to the origin.
    if (empty) {
        minU = maxU = f.u;
        minV = maxV = f.v;
        empty = false;
        return;
    }
    minU = std::min(minU, f.u);
    maxU = std::max(maxU, f.u);
    minV = std::min(minV, f.v);
    maxV = std::max(maxV, f.v);
}

FlatBox ViewExtents(const Toolpath& t, View view) {
    FlatBox box;
    if (view != View::Iso) {
        // The corners of the extents project onto the view's box.
        if (!t.extents.empty) {
            box.Add(Project(view, t.extents.min));
            box.Add(Project(view, t.extents.max));
        }
        return box;
    }
    // The isometric axes mix, so the projected corners of the extents need not bound the picture.
    // Every move is walked instead, which makes this view's cost grow with the program.
    std::vector<Flat> points;
    for (const Move& m : t.moves) {
        points.clear();
        MovePoints(m, view, points);
        for (const Flat& f : points) box.Add(f);
    }
    return box;
}

Fit FitBox(const FlatBox& box, double width, double height, double margin) {
    Fit fit;
    const double w = std::max(width - 2 * margin, 1.0), h = std::max(height - 2 * margin, 1.0);
    const double spanU = box.empty ? 0 : box.maxU - box.minU;
    const double spanV = box.empty ? 0 : box.maxV - box.minV;
    // The tighter direction decides. A box of 100 x 50 in 800 x 600 with margin 24 allows 7.52 and
    // 11.04, so 7.52 is used. A flat box fits its one span, and a single point keeps scale 1.
    if (spanU > 0 && spanV > 0) fit.scale = std::min(w / spanU, h / spanV);
    else if (spanU > 0) fit.scale = w / spanU;
    else if (spanV > 0) fit.scale = h / spanV;
    const double midU = box.empty ? 0 : (box.minU + box.maxU) / 2;
    const double midV = box.empty ? 0 : (box.minV + box.maxV) / 2;
    fit.offsetX = width / 2 - midU * fit.scale;
    fit.offsetY = height / 2 + midV * fit.scale;
    return fit;
}

double ScaleBarLength(double target) {
    // The negated test also catches a target that is not a number.
    if (!(target > 0) || !std::isfinite(target)) return 1;
    // For 60 the power is 10 and 5 * 10 fits, giving 50; for 0.3 it is 0.1 and the result 0.2.
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (const double f : {5.0, 2.0, 1.0}) {
        if (f * power <= target) return f * power;
    }
    return power;
}

}  // namespace ncferry::gcode
