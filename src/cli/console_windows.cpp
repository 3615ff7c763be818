#include "cli/console.h"

#include <windows.h>
#include <shellapi.h>

#include "protocol/windows_text.h"

namespace ncferry::cli {

namespace {

// The progress bar redraws its line with an escape sequence, which a console only follows
// when asked to.
void FollowEscapes(DWORD which) {
    const HANDLE console = ::GetStdHandle(which);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
        ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

}  // namespace

std::vector<std::string> PrepareConsole(int argc, char** argv) {
    // The tool's text is UTF-8, as are file and machine names on the NC's side of it.
    ::SetConsoleOutputCP(CP_UTF8);
    FollowEscapes(STD_OUTPUT_HANDLE);
    FollowEscapes(STD_ERROR_HANDLE);
    // argv is in the ANSI code page, which cannot hold every name; the wide command line can.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(platform::Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace ncferry::cli
