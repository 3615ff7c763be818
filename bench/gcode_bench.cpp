// Toolpath benchmark: a part program of about 50 MiB (some 2 million lines of lines, arcs,
// drilling and comments, as CAM output looks) interpreted in memory, and drawn as SVG. Prints the
// time (target under 2 s), the bytes each move takes (target at most 64) and peak memory. Then
// programs of 3 million moves of 0.0001 mm drawn in 800 x 600: the SVG's size (target under
// 5 MB), against the 14 bytes a move its points would take written one by one.
//   gcode_bench [MIB]   (default 50)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "gcode/svg.h"
#include "gcode/toolpath.h"

int main(int argc, char** argv) {
    using namespace ncferry;
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t size = mib << 20;
    std::string program = "%\r\nO1234 (BENCH)\r\nG21 G90 G17 G54\r\nT1 M06\r\nS8000 M03\r\nG0 X0 Y0 Z5\r\nG1 Z-1 F800\r\n";
    char line[96];
    for (long i = 0; program.size() < size; ++i) {
        // Eight lines share a spot, so that the arcs end on their circles.
        const long spot = i / 8;
        const double x = (spot % 1000) * 0.1, y = (spot / 1000 % 1000) * 0.1;
        int n = 0;
        switch (i % 8) {
            case 0: n = std::snprintf(line, sizeof line, "N%ld G1 X%.3f Y%.3f F1200\r\n", i, x, y); break;
            case 1: n = std::snprintf(line, sizeof line, "X%.3f Y%.3f (STEP)\r\n", x + 0.02, y); break;
            case 2: n = std::snprintf(line, sizeof line, "G2 X%.3f Y%.3f I0.010 J0.\r\n", x + 0.04, y); break;
            case 3: n = std::snprintf(line, sizeof line, "G3 X%.3f Y%.3f R0.010\r\n", x + 0.02, y); break;
            case 4: n = std::snprintf(line, sizeof line, "G1 Z-1.200\r\n"); break;
            case 5: n = std::snprintf(line, sizeof line, "Z-1.000 ; back up\r\n"); break;
            case 6: n = std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f\r\n", x, y + 0.05); break;
            default: n = std::snprintf(line, sizeof line, "G1 X%.3f\r\n", x + 0.01); break;
        }
        program.append(line, static_cast<std::size_t>(n));
    }
    program += "G0 Z50\r\nM30\r\n%\r\n";

    const auto start = bench::Clock::now();
    const gcode::Toolpath t = gcode::Interpret(program);
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    std::printf("program: %.1f MiB, %lld lines\n", program.size() / 1048576.0, static_cast<long long>(t.lines));
    std::printf("interpreted in %.2f s (target < 2 s): %zu moves, %zu problems\n", seconds, t.moves.size(),
                t.problems.size() + static_cast<std::size_t>(t.problemsNotKept));
    std::printf("a move takes %zu bytes (target <= 64); the moves %.1f MiB\n", sizeof(gcode::Move),
                t.moves.capacity() * sizeof(gcode::Move) / 1048576.0);

    const auto svgStart = bench::Clock::now();
    const std::string svg = gcode::ToSvg(t, {});
    std::printf("SVG drawn in %.2f s: %.1f MiB\n", std::chrono::duration<double>(bench::Clock::now() - svgStart).count(),
                svg.size() / 1048576.0);
    std::printf("peak memory of the whole process %.1f MiB (the program text itself %.1f MiB)\n", bench::PeakMiB(),
                program.capacity() / 1048576.0);

    // Sub-pixel moves: a staircase of 0.0001 mm steps (150 mm each way), a spiral of them
    // (chords of about 0.0001 mm of a circle turning in, 5 mm across), and rows of them 0.0001 mm apart
    // (0.1 by 0.3 mm: every row far longer than a pixel, a pixel holding a few rows).
    constexpr long kMoves = 3'000'000;
    const auto subPixel = [&](const char* name, const auto& line) {
        std::string text = "G21 G90 G0 X0 Y0\nG1 F1000\n";
        for (long i = 0; i < kMoves; ++i) text += line(i);
        text += "M30\n";
        const gcode::Toolpath p = gcode::Interpret(text);
        const std::string drawn = gcode::ToSvg(p, {});
        std::printf("%s: %zu moves, SVG %.2f MB (target < 5 MB), %.1f%% of one point a move\n", name, p.motions,
                    drawn.size() / 1e6, 100.0 * drawn.size() / (14.0 * static_cast<double>(p.motions)));
    };
    subPixel("staircase", [](long i) { return std::string(i % 2 ? "G91 Y0.0001\n" : "G91 X0.0001\n"); });
    subPixel("spiral", [&](long i) {
        const double turn = static_cast<double>(i) / kMoves, radius = 2.5 - 2 * turn;
        const double angle = 0.0001 * static_cast<double>(i) / 1.5;  // 0.0001 mm at the mean radius
        char words[64];
        std::snprintf(words, sizeof words, "G90 X%.4f Y%.4f\n", radius * std::cos(angle), radius * std::sin(angle));
        return std::string(words);
    });
    subPixel("rows", [](long i) {
        if (i % 1000 == 999) return std::string("G91 Y0.0001\n");
        return std::string(i / 1000 % 2 ? "G91 X-0.0001\n" : "G91 X0.0001\n");
    });
    return 0;
}
