#include "cli/terminal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::cli {

namespace {

// The console behind `fd`, or nothing: _isatty alone also takes NUL and other character
// devices for a terminal.
HANDLE ConsoleOf(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

// A console takes text as UTF-16 whatever its code page; anything else gets the bytes.
bool WriteConsoleText(HANDLE console, std::string_view text) {
    const std::wstring wide = platform::Widen(text);
    std::size_t at = 0;
    while (at < wide.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 16384));
        if (!::WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

}  // namespace

bool IsTerminal(int fd) {
    return ConsoleOf(fd) != nullptr;
}

int TerminalColumns(int fd) {
    const HANDLE console = ConsoleOf(fd);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!console || !::GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteAllOrGiveUp(int fd, std::string_view text) {
    if (const HANDLE console = ConsoleOf(fd)) {
        WriteConsoleText(console, text);
        return;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(text.size() - at, 1 << 20));
        const int n = ::_write(fd, text.data() + at, chunk);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

// A Ctrl-C ends the console's read by itself: `cancelled` has nothing to add here.
bool ConfirmOnTerminal(const std::string& question, const std::function<bool()>&) {
    // The console itself, even when stdin and stdout are redirected.
    const UniqueHandle in(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    if (!in.Valid()) return false;
    if (const UniqueHandle out(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        out.Valid()) {
        WriteConsoleText(out.Get(), question);
    }
    wchar_t answer[16] = {};
    DWORD n = 0;
    const bool read = ::ReadConsoleW(in.Get(), answer, 15, &n, nullptr) != 0;
    return read && n > 0 && (answer[0] == L'y' || answer[0] == L'Y');
}

}  // namespace ncferry::cli
