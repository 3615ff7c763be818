// Stop benchmark: how long a stop takes against an NC that fell silent in the middle of a DNC
// run, which waits with 1,800 retries: the window's stop button over UDP and over the serial
// line (a pseudo-terminal at 115200), and Ctrl-C on `ncferry dnc`, each beside the bound of
// the normal settings it must meet.
//   stop_bench
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "bench_platform.h"
#include "bench_support.h"
#include "dnc/gui/dnc_link.h"
#include "dnc/gui/dnc_worker.h"
#include "support/sim_process.h"
#include "ui/qt/qt_toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;
using ncferry::testing::SimProcess;

void AwaitRequests(const SimProcess& sim, std::size_t n) {
    while (sim.TraceLines().size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The window's run, stopped with its stop button once the NC has gone silent.
void WindowStop(ncferry::ui::Toolkit& toolkit, const fs::path& dir, const std::string& program,
                bool net) {
    // The NC takes the header and two blocks, then answers nothing.
    SimProcess sim({"--udp", "127.0.0.1:0", "--pty", "--silent-from", "4"});
    BenchPlatform platform(toolkit.RealPlatform(), program);
    ncferry::app::AppOptions options;
    options.ncPort = sim.UdpPort();
    options.comPaths = {{3, sim.PtyPath()}};
    options.deviceTablePath = (dir / (net ? "net.dat" : "com.dat")).string();
    {
        std::string table(4040, '\0');
        table[0] = net ? 1 : 0;
        table.replace(40, 9, "127.0.0.1");
        std::ofstream(options.deviceTablePath, std::ios::binary) << table;
    }
    ncferry::app::Application app(toolkit, platform, options);
    app.Start();
    ncferry::app::TForm1& form = app.Form1();
    form.BitBtn11->Click();
    // Two attempts at the block that gets no answer: the run waits with its long retries.
    while (sim.TraceLines().size() < 5) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto start = Clock::now();
    form.BitBtn12->Click();
    while (form.Dnc().Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = Since(start);
    std::printf("window stop, %s: run ended %.2f s after the stop (bound %.2f s; the run's own "
                "1,800 retries would take %.0f s)\n",
                net ? "UDP" : "serial (pty, 115200)", seconds,
                ncferry::dnc::NormalExchangeBoundMs(app.State()) / 1000.0,
                net ? 1801 * 0.101 : 1801 * 0.6);
}

// Ctrl-C on `ncferry dnc`.
void ToolStop(const std::string& program, bool net) {
    SimProcess sim({"--udp", "127.0.0.1:0", "--pty", "--silent-from", "4"});
    std::vector<std::string> args = {std::string(NCFERRY_BINARY_DIR) + "/src/cli/ncferry"};
    if (net) {
        args.insert(args.end(), {"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort())});
    } else {
        args.insert(args.end(), {"--serial", sim.PtyPath()});
    }
    args.insert(args.end(), {"dnc", program});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    AwaitRequests(sim, 5);
    const auto start = Clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = Since(start);
    // The tool's normal retries (5) over either link.
    const double bound = net ? 6 * 0.101 + 0.5 : 6 * 0.6 + 0.5;
    std::printf("ncferry dnc Ctrl-C, %s: exit %d %.2f s after the signal (bound %.2f s)\n",
                net ? "UDP" : "serial (pty, 115200)", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                seconds, bound);
}

}  // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("ncferry-stop-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string program = (dir / "A.NC").string();
    std::ofstream(program, std::ios::binary) << std::string(246 * 100, 'G');

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "stop_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication qt(qtArgc, qtArgv);
    ncferry::ui::qt::QtToolkit toolkit;
    WindowStop(toolkit, dir, program, true);
    WindowStop(toolkit, dir, program, false);
    ToolStop(program, true);
    ToolStop(program, false);
    fs::remove_all(dir);
    return 0;
}
