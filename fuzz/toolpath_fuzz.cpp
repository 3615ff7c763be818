// Any bytes as a part program: the toolpath interpreter and the SVG drawing take them without a
// crash, every move names a line of the program, and the problems kept stay within their bound.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "gcode/svg.h"
#include "gcode/toolpath.h"

using namespace ncferry::gcode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = std::make_unique<char[]>(size + 1);
    if (size > 0) std::memcpy(input.get(), data, size);
    const std::string_view program(input.get(), size);
    InterpretOptions options;
    options.maxProblems = 8;
    options.maxMoves = 4096;
    const Toolpath t = Interpret(program, options);
    if (t.problems.size() > options.maxProblems || t.moves.size() > options.maxMoves) __builtin_trap();
    for (const Move& m : t.moves) {
        if (m.line == 0 || m.line > t.lines) __builtin_trap();
    }
    // The drawing of a short toolpath: longer ones only repeat its paths, at a cost per move.
    if (t.moves.size() <= 256) {
        for (const View view : {View::XY, View::Iso}) (void)ToSvg(t, {view, 64, 48, {}});
    }
    return 0;
}
