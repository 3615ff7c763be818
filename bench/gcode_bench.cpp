// Toolpath benchmark: a part program of about 50 MiB (some 2 million lines of lines, arcs,
// drilling and comments, as CAM output looks) interpreted in memory, and drawn as SVG. Prints the
// time (target under 2 s), the bytes each move takes (target at most 64) and peak memory.
//   gcode_bench [MIB]   (default 50)
#include <chrono>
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
    return 0;
}
