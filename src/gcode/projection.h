// Views of a toolpath on a flat picture, shared by the tool's SVG and the window's preview:
// the projection of a point, a move as a polyline, and the fit of the extents to a picture.
#pragma once

#include <string_view>
#include <vector>

#include "gcode/toolpath.h"

namespace ncferry::gcode {

enum class View { XY, XZ, YZ, Iso };

bool ParseView(std::string_view name, View& view);  // "xy" "xz" "yz" "iso"
std::string_view ViewName(View view);

// u to the right, v up, in the program's unit.
struct Flat {
    double u = 0, v = 0;
};

Flat Project(View view, const Point& p);

// The points of a move seen in `view`, start first and end last; arcs in steps of 5 degrees, or
// with `tolerance` (in the program's unit) in steps from 1 to 10 degrees that keep each chord
// within it of the arc.
void MovePoints(const Move& m, View view, std::vector<Flat>& out, double tolerance = 0);

// The extents of a toolpath as seen in a view (arcs by their true extent); empty for none.
struct FlatBox {
    double minU = 0, minV = 0, maxU = 0, maxV = 0;
    bool empty = true;
    void Add(const Flat& f);
};
FlatBox ViewExtents(const Toolpath& t, View view);

// The picture's pixels for the view: `box` centred in width x height less `margin` on each
// side, the same scale both ways; pixel y grows downwards.
struct Fit {
    double scale = 1;  // pixels per unit
    double offsetX = 0, offsetY = 0;
    double PixelX(const Flat& f) const { return offsetX + f.u * scale; }
    double PixelY(const Flat& f) const { return offsetY - f.v * scale; }
};
Fit FitBox(const FlatBox& box, double width, double height, double margin);

// A round length for a scale bar of about `target` units: 1, 2 or 5 times a power of ten.
double ScaleBarLength(double target);

}  // namespace ncferry::gcode
