#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "protocol/network_startup.h"
#include "protocol/windows_text.h"
#include "sim/server/host_start.h"

namespace ncferry::sim {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // argv comes in the ANSI code page, which cannot hold every name; the UTF-16 command line
    // can.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(platform::Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

bool StartHost(std::string& error) {
    // Without a console (output to a pipe or file) there is nothing to set.
    ::SetConsoleOutputCP(CP_UTF8);
    if (!platform::StartNetworking()) {
        error = "Winsock did not start";
        return false;
    }
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(platform::Widen(path).c_str(), platform::Widen(mode).c_str());
}

}  // namespace ncferry::sim
