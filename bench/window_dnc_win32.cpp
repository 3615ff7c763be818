// The window's DNC rate on Windows, run under Wine by bench/windows_rate.sh: a part program
// (default 50 MiB) streamed by the window on the Win32 backend, as ncferry-gui.exe runs it,
// beside `ncferry.exe dnc` of the same program, rounds alternating, both against the simulated
// NC the script started (on Linux, outside Wine). Blocks per second of each, their ratio, and
// the window process's memory: Linux's figure for the whole Wine process and the process's
// own peak working set as Windows reports it, each also for Wine's bare process and for the
// idle window.
//   window_dnc_win32 PORT TOOL [MIB [ROUNDS]]   (default 50 MiB, 3 rounds)
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.h"
#include "dnc_window.h"
#include "ui/win32/win32.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_toolkit.h"
// After the Windows headers it builds on.
// clang-format off
#include <psapi.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;
using ncferry::ui::win32::Wide;
using ncferry::ui::win32::Win32Toolkit;

// Target: the window's median round at 0.7 of the tool's rate or better.
constexpr double kWindowTarget = 0.7;

struct Memory {
    double peak = 0;     // VmHWM: the whole Wine process
    double now = 0;      // VmRSS
    double peakSet = 0;  // GetProcessMemoryInfo's peak working set
};

Memory MemoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {PeakMiB(), PeakMiB("VmRSS:"), counters.PeakWorkingSetSize / 1048576.0};
}

struct ToolRun {
    double seconds = 0;
    DWORD exit = 1;
};

// Runs `commandLine` with its output dropped and waits for it; the window's messages are
// served meanwhile, as an idle window's are.
ToolRun RunTool(std::wstring commandLine, Win32Toolkit& kit) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = null;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    ToolRun run;
    const auto start = Clock::now();
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) !=
               WAIT_OBJECT_0) {
            kit.PumpPending();
        }
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        GetExitCodeProcess(process.hProcess, &run.exit);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(null);
    return run;
}

std::wstring Quoted(const std::string& text) {
    return L"\"" + Wide(text) + L"\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_dnc_win32 PORT TOOL [MIB [ROUNDS]]\n");
        return 2;
    }
    // Lines end as on Linux, where the script reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    const Memory bare = MemoryNow();
    const auto port = static_cast<std::uint16_t>(std::strtoul(argv[1], nullptr, 10));
    const std::wstring tool = Quoted(argv[2]);
    const std::size_t mib = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 50;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    const fs::path dir = fs::current_path() / "window-dnc";
    fs::create_directories(dir);
    const fs::path program = dir / "BIG.NC";

    Win32Toolkit kit;
    WindowDnc window(kit, kit.RealPlatform(), program, port, dir);
    window.Form().Show();
    kit.PumpPending();
    const Memory idle = MemoryNow();

    const long blocks = WritePartProgram(program, mib << 20);
    std::printf("part program: %zu MiB, %ld blocks\n", mib, blocks);
    // Wine's start of a program, which the tool's every run pays and the window's does not.
    const double startUp = RunTool(tool + L" --version", kit).seconds;
    std::printf("Wine's start of ncferry.exe alone (--version): %.2f s\n", startUp);
    const std::wstring dnc = tool + L" --net 127.0.0.1 --port " + std::to_wstring(port) + L" dnc " +
                             Quoted(program.string());

    std::vector<double> toolRates, windowRates, ratios, asTimed;
    for (int round = 1; round <= rounds; ++round) {
        const ToolRun toolRun = RunTool(dnc, kit);
        const double windowSeconds = window.Run([&kit] { kit.PumpOne(INFINITE); });
        const Memory m = MemoryNow();
        const double toolRate = blocks / std::max(toolRun.seconds - startUp, 1e-3);
        const double windowRate = blocks / windowSeconds;
        std::printf(
            "round %d: ncferry.exe dnc %.2f s, %.0f blocks/s less Wine's start (exit %lu);"
            " window %.2f s, %.0f blocks/s (%s), peak so far %.1f MiB (peak working set"
            " %.1f MiB), now %.1f MiB; load %s\n",
            round, toolRun.seconds, toolRate, static_cast<unsigned long>(toolRun.exit),
            windowSeconds, windowRate, window.Form().StatusBar1->PanelText(1).c_str(), m.peak,
            m.peakSet, m.now, LoadAverage().c_str());
        std::fflush(stdout);
        toolRates.push_back(toolRate);
        windowRates.push_back(windowRate);
        ratios.push_back(windowRate / toolRate);
        asTimed.push_back(windowRate * toolRun.seconds / blocks);
    }
    const Memory end = MemoryNow();
    std::printf(
        "memory (MiB, whole process VmHWM / peak working set): Wine's bare process %.1f / %.1f,"
        " idle window %.1f / %.1f, window after the runs %.1f / %.1f\n",
        bare.peak, bare.peakSet, idle.peak, idle.peakSet, end.peak, end.peakSet);
    std::printf(
        "peak memory: window (whole process, Wine's libraries included) %.1f MiB (target < %.0f:"
        " %s), its peak working set %.1f MiB (target < %.0f: %s)\n",
        end.peak, kWindowMemoryMiB, Verdict(end.peak < kWindowMemoryMiB), end.peakSet,
        kWindowMemoryMiB, Verdict(end.peakSet < kWindowMemoryMiB));
    const Spread toolRate = SpreadOf(toolRates);
    const Spread windowRate = SpreadOf(windowRates);
    const Spread ratio = SpreadOf(ratios);
    const Spread timed = SpreadOf(asTimed);
    std::printf(
        "median of %d rounds: ncferry.exe dnc %.0f blocks/s, window %.0f blocks/s; ratio"
        " window/tool %.2f (range %.2f-%.2f; target >= %.2f: %s); against the tool's whole run,"
        " Wine's start included, %.2f\n",
        rounds, toolRate.median, windowRate.median, ratio.median, ratio.low, ratio.high,
        kWindowTarget, Verdict(ratio.median >= kWindowTarget), timed.median);
    fs::remove_all(dir);
    return 0;
}
