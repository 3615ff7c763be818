// The toolpath drawn as SVG, without a display: rapids dashed, feeds solid, holes as marks,
// the origin of each work offset used, the extents and a scale bar in the program's unit.
// Each move is a path (or a mark) carrying its line in data-line; a program of more moves than
// kMergeAbove has runs of moves of one kind merged into one path, a point left out where it is
// within kMergeTolerance of the last one written. Arcs are drawn as chords within that
// tolerance too, so the merged drawing stays within half a pixel of the toolpath: a program of
// millions of moves shorter than a pixel takes a few bytes per pixel of its way, not per move.
// A stretch drawn before (on the quarter-pixel grid) is not drawn again, so passes closer than
// a pixel over the same place (a fine raster) cost as one.
#pragma once

#include <cstddef>
#include <string>

#include "gcode/projection.h"
#include "gcode/toolpath.h"

namespace ncferry::gcode {

inline constexpr std::size_t kMergeAbove = 20000;
inline constexpr double kMergeTolerance = 0.25;  // pixels
inline constexpr double kSvgMargin = 24;

struct SvgOptions {
    View view = View::XY;
    int width = 800;
    int height = 600;
    std::string title;
};

std::string ToSvg(const Toolpath& t, const SvgOptions& options);

// "move", "rapid", "feed", "arc", "drill", "home", "machine", "subprogram", "tool", with "bad"
// for a flagged move: the class a move is drawn with.
const char* MoveClass(const Move& m);

}  // namespace ncferry::gcode
