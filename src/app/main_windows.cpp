// ncferry-gui on Windows: the window on the Win32 backend of the window layer.
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/form1.h"
#include "app/options.h"
#include "ui/win32/win32.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_toolkit.h"
// After the Windows headers it builds on.
// clang-format off
#include <shellapi.h>
// clang-format on

namespace {

using ncferry::ui::win32::Narrow;
using ncferry::ui::win32::Wide;

// A program of the window's subsystem has no console of its own: what it says goes to the
// console it was started from, else to a box.
void Say(const std::string& text, bool error) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::FILE* out = std::fopen("CONOUT$", "w");
        if (out) {
            std::fputs(text.c_str(), out);
            std::fclose(out);
            return;
        }
    }
    MessageBoxW(nullptr, Wide(text).c_str(), L"ncferry-gui", MB_OK | (error ? MB_ICONERROR : 0));
}

std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; argv && i < count; ++i) args.push_back(Narrow(argv[i]));
    if (argv) LocalFree(argv);
    return args;
}

std::string What() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const ncferry::app::ParsedOptions parsed = ncferry::app::ParseOptions(Arguments());
    if (std::holds_alternative<ncferry::app::ShowUsage>(parsed)) {
        Say(ncferry::app::kUsage, false);
        return 0;
    }
    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        Say("ncferry-gui: " + *refusal + "\n" + ncferry::app::kUsage, true);
        return 2;
    }

    ncferry::ui::win32::Win32Toolkit toolkit;
    ncferry::ui::Platform& platform = toolkit.RealPlatform();
    try {
        // A window program has no console: its notes go to the debugger's output.
        return ncferry::app::RunWindow(toolkit, platform,
                                       std::get<ncferry::app::AppOptions>(parsed),
                                       [](const std::string& note) {
                                           OutputDebugStringW(
                                               Wide("ncferry-gui: " + note + "\n").c_str());
                                       });
    } catch (...) {
        platform.ErrorBox(nullptr, What());
    }
    return 0;
}
