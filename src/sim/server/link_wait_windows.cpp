// Winsock cannot wait on a console event or a COM port beside a socket without overlapped
// I/O, so the wait comes in short slices: a stop request is seen within one, and the serial
// line, when there is one, is read after each.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "protocol/windows_text.h"
#include "sim/server/link_wait.h"

namespace ncferry::sim {

namespace {

constexpr int kStopCheckMs = 50;
constexpr int kSerialPollMs = 5;

std::atomic<bool> stopRequested{false};

// Runs on a thread of its own: it only raises the flag the wait looks at.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stopRequested = true;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

LinkWait::~LinkWait() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

bool LinkWait::Open(std::string& error) {
    if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        error = "console handler: " + platform::SystemMessage(::GetLastError());
        return false;
    }
    return true;
}

bool LinkWait::Wait(const UdpEndpoint* udp, const SerialEndpoint* serial, int timeoutMs,
                    LinkEvents& events, std::string& error) {
    events = {};
    if (stopRequested) {
        events.stop = true;
        return true;
    }
    const int slice = serial != nullptr ? kSerialPollMs : kStopCheckMs;
    const int waitMs = timeoutMs < 0 ? slice : std::min(timeoutMs, slice);
    if (udp != nullptr) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(static_cast<SOCKET>(udp->Handle()), &readable);
        timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
        const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
        if (ready == SOCKET_ERROR) {
            error = "select: " +
                    platform::SystemMessage(static_cast<unsigned long>(::WSAGetLastError()));
            return false;
        }
        events.udp = ready > 0;
    } else {
        ::Sleep(static_cast<DWORD>(waitMs));
    }
    events.stop = stopRequested;
    events.serial = serial != nullptr;
    return true;
}

}  // namespace ncferry::sim
