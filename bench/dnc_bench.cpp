// DNC benchmark: a 50 MiB part program streamed to the simulated NC, which takes every block at
// once, through the command-line tool and through the window (offscreen): blocks per second
// beside the raw datagram rate of the same sizes, and peak memory.
//   dnc_bench [MIB [ROUNDS]]   (default 50 MiB, 5 rounds)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "bench_platform.h"
#include "bench_support.h"
#include "dnc/gui/dnc_worker.h"
#include "support/sim_process.h"
#include "ui/qt/qt_toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;

// Data block request: header, ID, function, length, block number and 246 bytes; its reply
// carries the block number and the 16 state bytes.
constexpr std::size_t kRequest = 6 + 4 + 4 + 246;
constexpr std::size_t kReply = 6 + 4 + 4 + 16;

// Targets: the window's median round at 0.85 of the raw rate or better, the window's whole
// process under 64 MiB.
constexpr double kWindowTarget = 0.85;
constexpr double kWindowMemoryMiB = 64;

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t size = mib << 20;
    const long blocks = static_cast<long>((size + 245) / 246);
    const fs::path dir = fs::temp_directory_path() / ("ncferry-dnc-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string program = (dir / "BIG.NC").string();
    {
        std::ofstream out(program, std::ios::binary);
        std::string line = "G01 X100.000 Y200.000 Z-5.000 F1200\r\n";
        for (std::size_t written = 0; written < size; written += line.size())
            out.write(line.data(), static_cast<std::streamsize>(std::min(line.size(), size - written)));
    }
    std::printf("part program: %zu MiB, %ld blocks\n", mib, blocks);
    // The tool's and the window's transfer log records go beside the program, not into the
    // user's log.
    ::setenv("NCFERRY_LOG", (dir / "transfers.jsonl").string().c_str(), 1);

    // No trace: a line written per block would cost the simulated NC more than the block.
    ncferry::testing::SimProcess sim({"--udp", "127.0.0.1:0", "--trace", ""});
    const std::string port = std::to_string(sim.UdpPort());

    // The tool's peak memory, from a run before this process has grown: a child's figure
    // counts the pages of this process that it started from.
    const Run toolAlone = RunTool({"--net", "127.0.0.1", "--port", port, "dnc", program});

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "dnc_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication qt(qtArgc, qtArgv);
    ncferry::ui::qt::QtToolkit toolkit;
    BenchPlatform platform(toolkit.RealPlatform(), program);
    ncferry::app::AppOptions options;
    options.ncPort = sim.UdpPort();
    options.deviceTablePath = (dir / "IpAddr.dat").string();
    {
        std::string table(4040, '\0');
        table[0] = 1;  // Net
        table.replace(40, 9, "127.0.0.1");
        std::ofstream(options.deviceTablePath, std::ios::binary) << table;
    }
    ncferry::app::Application app(toolkit, platform, options);
    app.Start();
    ncferry::app::TForm1& form = app.Form1();
    // Five rounds, each with its own raw figure: two processes and a window share the cores,
    // and one round alone varies by a fifth or more.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> toolRatios, windowRatios;
    for (int round = 1; round <= rounds; ++round) {
        const Run tool = RunTool({"--net", "127.0.0.1", "--port", port, "dnc", program});
        const double raw = blocks / RawSeconds(kRequest, kReply, blocks);
        const auto start = Clock::now();
        form.BitBtn11->Click();
        // Sleeps between the worker's calls as the window's event loop does, instead of taking
        // a core from the worker and the NC.
        while (form.Dnc().Running() || !form.BitBtn11->Enabled()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double windowSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "round %d: raw %.0f round trips/s; ncferry dnc %.2f s, %.0f blocks/s (exit %d);"
            " window %.2f s, %.0f blocks/s (%s), peak so far %.1f MiB, now %.1f MiB;"
            " load %s\n",
            round, raw, tool.seconds, blocks / tool.seconds, tool.status, windowSeconds,
            blocks / windowSeconds, form.StatusBar1->PanelText(1).c_str(), PeakMiB(),
            PeakMiB("VmRSS:"), LoadAverage().c_str());
        toolRatios.push_back(blocks / tool.seconds / raw);
        windowRatios.push_back(blocks / windowSeconds / raw);
    }
    std::sort(toolRatios.begin(), toolRatios.end());
    std::sort(windowRatios.begin(), windowRatios.end());
    const double windowRatio = windowRatios[windowRatios.size() / 2];
    const bool lean = PeakMiB() < kWindowMemoryMiB;
    std::printf("peak memory: tool %.1f MiB, window (whole process) %.1f MiB (target < %.0f: %s)\n",
                toolAlone.peakMiB, PeakMiB(), kWindowMemoryMiB, Verdict(lean));
    std::printf(
        "median of %d rounds: ratio tool/raw %.2f (range %.2f-%.2f), window/raw %.2f"
        " (range %.2f-%.2f; target >= %.2f: %s)\n",
        rounds, toolRatios[toolRatios.size() / 2], toolRatios.front(), toolRatios.back(),
        windowRatio, windowRatios.front(), windowRatios.back(), kWindowTarget,
        Verdict(windowRatio >= kWindowTarget));
    fs::remove_all(dir);
    return 0;
}
