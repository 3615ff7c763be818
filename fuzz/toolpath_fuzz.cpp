// Any bytes as a part program: the toolpath interpreter and the SVG drawing take them without a
// crash, every move names a line of the program and lies within the extents, the motions are
// counted, and the problems and moves kept stay within their bounds.
#include <cstdint>
#include <string_view>

#include "gcode/svg.h"
#include "gcode/toolpath.h"

using namespace ncferry::gcode;

namespace {

bool Within(const Point& p, const Extents& e) {
    return p.x >= e.min.x && p.x <= e.max.x && p.y >= e.min.y && p.y <= e.max.y && p.z >= e.min.z &&
           p.z <= e.max.z;
}

}  // namespace

// An input's memory is freed within the input: a quarantine of a few MiB still finds a use after
// free, and memory used again is cheap, where ASan's 256 MiB touches new pages on every input.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's own copy of the input, exactly its size: a read past the end is found.
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    InterpretOptions options;
    options.maxProblems = 8;
    // A few moves show every kind of move and its drawing; more only repeat them, at a cost per
    // move in the drawing and in the fuzzer's bookkeeping of what each input reached. The
    // interpreter stops at the bound, as it does at 8 million, and drilling repeats reach it at
    // once, so the cut is tried too.
    options.maxMoves = 16;
    const Toolpath t = Interpret(program, options);
    if (t.problems.size() > options.maxProblems || t.moves.size() > options.maxMoves) __builtin_trap();
    std::size_t motions = 0;
    for (const Move& m : t.moves) {
        if (m.line == 0 || m.line > t.lines) __builtin_trap();
        if (!Within(m.start, t.extents) || !Within(m.end, t.extents)) __builtin_trap();
        if (IsMotion(m)) ++motions;
    }
    if (motions != t.motions) __builtin_trap();
    // One view an input, by its length: every view is drawn over the inputs. Without moves the
    // drawing is the same whatever the input.
    static constexpr View kViews[] = {View::XY, View::XZ, View::YZ, View::Iso};
    if (!t.moves.empty()) (void)ToSvg(t, {kViews[size % 4], 64, 48, {}});
    return 0;
}
