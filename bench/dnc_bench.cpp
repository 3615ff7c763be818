// DNC benchmark: a 50 MiB part program streamed to the simulated NC, which takes every block at
// once, through the command-line tool and through the window (offscreen): blocks per second
// beside the raw datagram rate of the same sizes, and peak memory.
//   dnc_bench [MIB [ROUNDS]]   (default 50 MiB, 5 rounds)
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dnc_window.h"
#include "support/sim_process.h"
#include "ui/qt/qt_toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;

// Data block request: header, ID, function, length, block number and 246 bytes; its reply
// carries the block number and the 16 state bytes.
constexpr std::size_t kRequest = 6 + 4 + 4 + 246;
constexpr std::size_t kReply = 6 + 4 + 4 + 16;

// Target: the window's median round at 0.85 of the raw rate or better.
constexpr double kWindowTarget = 0.85;

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const fs::path dir =
        fs::temp_directory_path() / ("ncferry-dnc-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "BIG.NC";
    const long blocks = WritePartProgram(program, mib << 20);
    std::printf("part program: %zu MiB, %ld blocks\n", mib, blocks);
    // The tool's and the window's transfer log records go beside the program, not into the
    // user's log.
    ::setenv("NCFERRY_LOG", (dir / "transfers.jsonl").string().c_str(), 1);

    // No trace: a line written per block would cost the simulated NC more than the block.
    ncferry::testing::SimProcess sim({"--udp", "127.0.0.1:0", "--trace", ""});
    const std::string port = std::to_string(sim.UdpPort());
    const std::string path = program.string();
    const std::vector<std::string> toolArgs{"--net", "127.0.0.1", "--port", port, "dnc", path};

    // The tool's peak memory, from a run before this process has grown: a child's figure
    // counts the pages of this process that it started from.
    const Run toolAlone = RunTool(toolArgs);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "dnc_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication qt(qtArgc, qtArgv);
    ncferry::ui::qt::QtToolkit toolkit;
    WindowDnc window(toolkit, toolkit.RealPlatform(), program, sim.UdpPort(), dir);
    // Five rounds, each with its own raw figure: two processes and a window share the cores,
    // and one round alone varies by a fifth or more.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> toolRatios, windowRatios;
    for (int round = 1; round <= rounds; ++round) {
        const Run tool = RunTool(toolArgs);
        const double raw = blocks / RawSeconds(kRequest, kReply, blocks);
        const double windowSeconds =
            window.Run([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
        std::printf(
            "round %d: raw %.0f round trips/s; ncferry dnc %.2f s, %.0f blocks/s (exit %d);"
            " window %.2f s, %.0f blocks/s (%s), peak so far %.1f MiB, now %.1f MiB;"
            " load %s\n",
            round, raw, tool.seconds, blocks / tool.seconds, tool.status, windowSeconds,
            blocks / windowSeconds, window.Form().StatusBar1->PanelText(1).c_str(), PeakMiB(),
            PeakMiB("VmRSS:"), LoadAverage().c_str());
        toolRatios.push_back(blocks / tool.seconds / raw);
        windowRatios.push_back(blocks / windowSeconds / raw);
    }
    const Spread tool = SpreadOf(toolRatios);
    const Spread win = SpreadOf(windowRatios);
    const bool lean = PeakMiB() < kWindowMemoryMiB;
    std::printf("peak memory: tool %.1f MiB, window (whole process) %.1f MiB (target < %.0f: %s)\n",
                toolAlone.peakMiB, PeakMiB(), kWindowMemoryMiB, Verdict(lean));
    std::printf(
        "median of %d rounds: ratio tool/raw %.2f (range %.2f-%.2f), window/raw %.2f"
        " (range %.2f-%.2f; target >= %.2f: %s)\n",
        rounds, tool.median, tool.low, tool.high, win.median, win.low, win.high, kWindowTarget,
        Verdict(win.median >= kWindowTarget));
    fs::remove_all(dir);
    return 0;
}
