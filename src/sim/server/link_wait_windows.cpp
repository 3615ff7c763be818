// One wait on three events: the stop request's (set by the console handler), the UDP socket's
// (WSAEventSelect) and the serial line's (its pending WaitCommEvent). Whichever comes first
// ends it, so a request is read the moment it arrives.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <array>
#include <atomic>
#include <memory>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"
#include "sim/server/link_wait.h"

namespace ncferry::sim {

namespace {

std::atomic<bool> stopRequested{false};
// The event the handler sets, for the process's whole run: the handler may run on its own
// thread at any time once installed.
HANDLE stopEvent = nullptr;

// Runs on a thread of its own: it only raises the flag and the event the wait looks at.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stopRequested = true;
            ::SetEvent(stopEvent);
            return TRUE;
        default:
            return FALSE;
    }
}

bool Signalled(HANDLE event) {
    return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

}  // namespace

struct LinkWait::Waitables {
    UniqueHandle udpEvent;  // set by the socket when datagrams wait (WSAEventSelect)
    SOCKET udpWatched = INVALID_SOCKET;
};

LinkWait::LinkWait() : waitables_(std::make_unique<Waitables>()) {}

LinkWait::~LinkWait() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

bool LinkWait::Open(std::string& error) {
    if (stopEvent == nullptr) stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent == nullptr) {
        error = "stop event: " + platform::SystemMessage(::GetLastError());
        return false;
    }
    if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        error = "console handler: " + platform::SystemMessage(::GetLastError());
        return false;
    }
    return true;
}

bool LinkWait::Wait(const UdpEndpoint* udp, SerialEndpoint* serial, int timeoutMs,
                    LinkEvents& events, std::string& error) {
    events = {};
    if (stopRequested) {
        events.stop = true;
        return true;
    }
    const auto networkError = [&error](const char* what) {
        error = std::string(what) +
                platform::SystemMessage(static_cast<unsigned long>(::WSAGetLastError()));
        return false;
    };
    std::array<HANDLE, 3> handles{};
    DWORD count = 0;
    handles[count++] = stopEvent;
    Waitables& w = *waitables_;
    const SOCKET socket = udp != nullptr ? static_cast<SOCKET>(udp->Handle()) : INVALID_SOCKET;
    if (udp != nullptr) {
        // A manual-reset event, as the socket's news wants one.
        if (!w.udpEvent.Valid()) w.udpEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!w.udpEvent.Valid()) {
            error = "UDP event: " + platform::SystemMessage(::GetLastError());
            return false;
        }
        if (w.udpWatched != socket) {
            if (::WSAEventSelect(socket, w.udpEvent.Get(), FD_READ) != 0) {
                return networkError("UDP event: ");
            }
            w.udpWatched = socket;
        }
        handles[count++] = w.udpEvent.Get();
    }
    // Input already waiting on the line needs no wait, only a look at the others.
    const bool serialWaiting = serial != nullptr && serial->PrepareWait();
    if (serial != nullptr) handles[count++] = reinterpret_cast<HANDLE>(serial->WaitHandle());

    const DWORD limit = serialWaiting || timeoutMs == 0 ? 0
                        : timeoutMs < 0                 ? INFINITE
                                                        : static_cast<DWORD>(timeoutMs);
    const DWORD woke = ::WaitForMultipleObjects(count, handles.data(), FALSE, limit);
    if (woke == WAIT_FAILED) {
        error = "wait: " + platform::SystemMessage(::GetLastError());
        return false;
    }
    events.stop = stopRequested;
    if (udp != nullptr) {
        // Takes the socket's news and clears its event; reading re-arms it while any is left.
        WSANETWORKEVENTS news{};
        if (::WSAEnumNetworkEvents(socket, w.udpEvent.Get(), &news) != 0) {
            return networkError("UDP event: ");
        }
        events.udp = (news.lNetworkEvents & FD_READ) != 0;
    }
    events.serial = serial != nullptr &&
                    (serialWaiting || Signalled(reinterpret_cast<HANDLE>(serial->WaitHandle())));
    return true;
}

}  // namespace ncferry::sim
