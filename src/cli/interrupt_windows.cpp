#include "cli/interrupt.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <random>

#include "protocol/windows_text.h"

namespace ncferry::cli {

// The system calls the console handler on a thread of its own, one per event; there is no
// state to keep per watch beyond the one watch the process has.
struct SignalWatch::Watcher {
    static BOOL WINAPI OnConsoleEvent(DWORD event);
};

namespace {

// The window closing is the hang-up of a terminal; the tool ends with the status a shell
// gives a command SIGHUP ended.
constexpr int kHangUp = 1;
// What the system waits for a handler of the window closing before it ends the process.
constexpr auto kCloseGrace = std::chrono::seconds(4);

std::mutex watchMutex;
std::condition_variable watchGone;
SignalWatch* currentWatch = nullptr;

int SignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        case CTRL_CLOSE_EVENT:
            return kHangUp;
        default:
            return 0;
    }
}

}  // namespace

BOOL WINAPI SignalWatch::Watcher::OnConsoleEvent(DWORD event) {
    const int number = SignalOf(event);
    if (number == 0) return FALSE;
    std::unique_lock lock(watchMutex);
    if (!currentWatch) return FALSE;
    currentWatch->Deliver(number);
    if (event != CTRL_CLOSE_EVENT) return TRUE;
    // The process ends when this returns: the operation gets a few seconds to send its abort
    // block and finish, then the temporaries go as with a second Ctrl-C.
    if (!watchGone.wait_for(lock, kCloseGrace, [] { return currentWatch == nullptr; })) {
        currentWatch->Deliver(number);
    }
    return TRUE;
}

SignalWatch::SignalWatch() {
    {
        std::lock_guard lock(watchMutex);
        currentWatch = this;
    }
    ::SetConsoleCtrlHandler(&Watcher::OnConsoleEvent, TRUE);
}

SignalWatch::~SignalWatch() {
    // A Ctrl-C after the work was done keeps its plain meaning for what follows.
    ::SetConsoleCtrlHandler(&Watcher::OnConsoleEvent, FALSE);
    std::lock_guard lock(watchMutex);
    currentWatch = nullptr;
    watchGone.notify_all();
}

int SignalWatch::MakeTemporary(std::string& pathTemplate) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kSuffix = 6;
    if (pathTemplate.size() < kSuffix ||
        pathTemplate.compare(pathTemplate.size() - kSuffix, kSuffix, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pathTemplate.size() - kSuffix; i < pathTemplate.size(); ++i) {
            pathTemplate[i] = kLetters[pick(random)];
        }
        const int fd = ::_wopen(platform::Widen(pathTemplate).c_str(),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            temporaries_.insert(pathTemplate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool SignalWatch::CommitTemporary(const std::string& temporary, const std::string& target) {
    std::lock_guard lock(mutex_);
    const std::wstring from = platform::Widen(temporary);
    const std::wstring to = platform::Widen(target);
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!::MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
        // A read-only file is only replaced when the user forced it, and then the way the
        // POSIX rename replaces it: its attribute alone does not stop the move.
        const DWORD failure = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(to.c_str());
        if (failure != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
            !(attributes & FILE_ATTRIBUTE_READONLY) ||
            !::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
            ::SetLastError(failure);
            errno = failure == ERROR_ACCESS_DENIED ? EACCES : EIO;
            return false;
        }
        if (!::MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
            const DWORD again = ::GetLastError();
            ::SetFileAttributesW(to.c_str(), attributes);
            ::SetLastError(again);
            errno = again == ERROR_ACCESS_DENIED ? EACCES : EIO;
            return false;
        }
    }
    temporaries_.erase(temporary);
    return true;
}

}  // namespace ncferry::cli
