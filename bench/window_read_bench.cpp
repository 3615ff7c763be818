// Reading a large NC file into the window's memo, beside the command-line tool's get of the
// same file: the simulated NC over loopback UDP, the real window on the offscreen platform.
// Prints the time ratio (target at most 2) and the peak memory of each (window target: under
// 64 MiB beyond four times the file's size).
//   window_read_bench [MIB]   (default 4)
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/application.h"
#include "app/form1.h"
#include "bench_support.h"
#include "browser/gui/window_browse.h"
#include "support/sim_process.h"
#include "ui/qt/qt_toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;
constexpr int kRounds = 3;

// A part program as NC files hold them: numbered blocks of motion, lines ending in CR LF.
std::string PartProgram(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    for (long n = 1; text.size() < size; ++n) {
        // Appended piece by piece: building the line with + trips a false -Wrestrict of GCC 12.
        text += 'N';
        text += std::to_string(n * 10);
        text += " G01 X";
        text += std::to_string(n % 997);
        text += ".125 Y";
        text += std::to_string((n * 7) % 991);
        text += ".5 F1200\r\n";
    }
    text.resize(size);
    return text;
}

// Resident memory of this process now, in MiB.
double RssMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const std::size_t size = mib << 20;
    char rootTemplate[] = "/tmp/ncferry-bench-XXXXXX";
    const fs::path root = ::mkdtemp(rootTemplate);
    const std::string content = PartProgram(size);
    std::ofstream(root / "BIG.DAT", std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    const fs::path work = root / "work";
    fs::create_directories(work);
    const bool haveTool = ::access(NCFERRY_BINARY_DIR "/src/cli/ncferry", X_OK) == 0;

    int failures = 0;
    {
        // No trace: the simulated NC should cost what an NC costs.
        ncferry::testing::SimProcess sim(
            {"--udp", "127.0.0.1:0", "--root", root.string(), "--trace", ""});

        // The tool first, while this process is small: a child's peak memory counts the
        // parent's pages until it execs. Each figure is the best of a few rounds.
        Run tool{1e9, 0, 0};
        bool toolExact = true;
        for (int round = 0; haveTool && round < kRounds; ++round) {
            const Run run = RunTool({"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort()),
                                     "get", "\\BIG.DAT", (work / "BIG.DAT").string()});
            toolExact = toolExact && run.status == 0 && ReadFile(work / "BIG.DAT") == content;
            tool.seconds = std::min(tool.seconds, run.seconds);
            tool.peakMiB = std::max(tool.peakMiB, run.peakMiB);
            tool.status = run.status;
        }

        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char name[] = "window_read_bench";
        char* qtArgv[] = {name, nullptr};
        QApplication qt(qtArgc, qtArgv);
        // Device 1 at 127.0.0.1, Net mode stored.
        std::string table(4040, '\0');
        table[0] = '\1';
        table.replace(40, 9, "127.0.0.1");
        std::ofstream(work / "IpAddr.dat", std::ios::binary).write(table.data(), 4040);
        ncferry::app::AppOptions options;
        options.deviceTablePath = (work / "IpAddr.dat").string();
        options.ncPort = sim.UdpPort();
        options.comPaths = {{3, (work / "no-serial-port").string()}};
        ncferry::ui::qt::QtToolkit toolkit;
        ncferry::app::Application app(toolkit, toolkit.RealPlatform(), options);
        app.Start();
        ncferry::app::TForm1& form = app.Form1();
        form.Show();
        QCoreApplication::processEvents();

        const double before = RssMiB();
        double windowPeak = 0;
        double window = 1e9;
        bool windowExact = true;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = Clock::now();
            const auto code = ncferry::app::ReadRemoteFile(form, 1, "\\BIG.DAT");
            window = std::min(window, std::chrono::duration<double>(Clock::now() - start).count());
            // Taken before the comparison below, which copies the text twice.
            if (round == 0) windowPeak = PeakMiB();
            windowExact = windowExact && code == 0 && form.Memo1Text() == content;
        }
        failures += !windowExact;

        std::printf("%zu MiB part program, %zu blocks of 246 bytes over loopback UDP, best of %d\n",
                    mib, (size + 245) / 246, kRounds);
        std::printf("window: read into Memo1 in %.2f s (%.2f MiB/s); the memo holds the file: %s\n",
                    window, mib / window, windowExact ? "yes" : "NO");
        std::printf(
            "window: peak memory %.1f MiB, %.1f MiB above the %.1f MiB before the read (target "
            "< %.0f MiB above: 64 beyond four times the file's size)\n",
            windowPeak, windowPeak - before, before, 64.0 + 4.0 * mib);
        if (haveTool) {
            std::printf(
                "ncferry get: %.2f s (%.2f MiB/s), status %d, file exact: %s, peak memory "
                "%.1f MiB\n",
                tool.seconds, mib / tool.seconds, tool.status, toolExact ? "yes" : "NO",
                tool.peakMiB);
            std::printf("time ratio window / ncferry get: %.2f (target <= 2)\n",
                        window / tool.seconds);
            failures += !toolExact;
        } else {
            std::printf("ncferry get: skipped, the tool is not built here\n");
        }
    }
    fs::remove_all(root);
    return failures == 0 ? 0 : 1;
}
