// What every bench prints with its figures, on Linux and under Wine alike: the process's peak
// memory, a target's verdict, the median and range of the rounds, and the machine's load.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "ui/win32/win32.h"
#endif

namespace ncferry::bench {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
// Under Wine a file is opened by the Wine server, so that /proc/self would be the server's:
// this process's Linux pid, which a shell it starts says as its parent's. Empty on Windows.
inline std::string LinuxSelf() {
    static const std::string self = [] {
        using Spawn = LONG(CDECL*)(char* const*, int);
        using UnixName = char*(CDECL*)(LPCWSTR);
        const auto spawn = reinterpret_cast<Spawn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (!spawn || !unixName) return std::string();
        const std::filesystem::path file =
            std::filesystem::current_path() /
            ("linux-pid-" + std::to_string(GetCurrentProcessId()) + ".txt");
        std::ofstream{file};  // the shell writes into a file that is there already
        char* path = unixName(file.wstring().c_str());
        if (!path) return std::string();
        std::string script = "echo $PPID >\"$1\"", name = "sh", shell = "/bin/sh", option = "-c";
        char* argv[] = {shell.data(), option.data(), script.data(), name.data(), path, nullptr};
        spawn(argv, 1);
        HeapFree(GetProcessHeap(), 0, path);
        std::string pid;
        std::ifstream(file) >> pid;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return pid;
    }();
    return self;
}
#endif

// A file of Linux's /proc ("self/status": this process's). A Windows program under Wine
// reaches it through the DOS name Wine gives it; on Windows itself the path leads nowhere.
inline std::filesystem::path ProcFile(std::string name) {
#ifdef _WIN32
    if (name.rfind("self/", 0) == 0) name = LinuxSelf() + name.substr(4);
    using DosName = WCHAR*(CDECL*)(LPCSTR);
    static const auto dosName = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return {};
    WCHAR* dos = dosName(("/proc/" + name).c_str());
    if (!dos) return {};
    std::filesystem::path path(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return path;
#else
    return "/proc/" + name;
#endif
}

// Peak (or with `key` "VmRSS:", present) resident memory of this process, in MiB; under
// Wine that of the whole process, Wine's own libraries included. 0 where Linux's figure
// cannot be had.
inline double PeakMiB(const std::string& wanted = "VmHWM:") {
    std::ifstream status(ProcFile("self/status"));
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// A target's verdict as the benches print it.
inline const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The machine is shared: each figure goes with the load it was taken under.
inline std::string LoadAverage() {
    std::ifstream in(ProcFile("loadavg"));
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The rounds of one figure: one round alone varies by a fifth or more on a shared machine.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread SpreadOf(std::vector<double> rounds) {
    if (rounds.empty()) return {};
    std::sort(rounds.begin(), rounds.end());
    return {rounds[rounds.size() / 2], rounds.front(), rounds.back()};
}

}  // namespace ncferry::bench
