// The serial line on Windows: a COM port, raw, 8N1, no flow control. Windows has no
// pseudo-terminals; a pair of virtual COM ports plays that part there. The port is opened for
// overlapped I/O, so the server's wait can watch it beside the socket and the stop request:
// a pending WaitCommEvent sets an event the moment a byte comes in.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"
#include "sim/server/serial_endpoint.h"

namespace ncferry::sim {

namespace {

constexpr DWORD kWriteWaitMs = 2000;

// "COM10" and above open only in the device namespace; "COM1" opens either way.
std::wstring DevicePath(const std::string& name) {
    const std::wstring wide = platform::Widen(name);
    return wide.starts_with(L"\\\\") ? wide : L"\\\\.\\" + wide;
}

// Runs one overlapped read or write to its end; false when it failed.
bool Finish(HANDLE port, OVERLAPPED& request, BOOL started, DWORD& moved) {
    if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
    return ::GetOverlappedResult(port, &request, &moved, TRUE) != 0;
}

}  // namespace

struct SerialEndpoint::Io {
    UniqueHandle line;
    // Manual-reset events, as overlapped requests want them.
    UniqueHandle arrivalEvent{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle transferEvent{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED arrival{};  // the pending WaitCommEvent
    DWORD events = 0;
    bool waiting = false;
    OVERLAPPED transfer{};  // reads and writes, one at a time

    Io() {
        arrival.hEvent = arrivalEvent.Get();
        transfer.hEvent = transferEvent.Get();
    }
    ~Io() { Close(); }
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;

    HANDLE Port() const { return line.Get(); }
    // A pending wait ends before its port goes: the request must not outlive its OVERLAPPED.
    void Close() {
        if (waiting) {
            ::CancelIoEx(Port(), &arrival);
            DWORD ignored = 0;
            ::GetOverlappedResult(Port(), &arrival, &ignored, TRUE);
            waiting = false;
        }
        line.Reset();
    }
};

SerialEndpoint::SerialEndpoint() : io_(std::make_unique<Io>()) {}

SerialEndpoint::~SerialEndpoint() = default;

bool SerialEndpoint::OpenPty(std::string& error) {
    error = "pseudo-terminals are not available in the Windows simulator; use --serial COMn";
    return false;
}

bool SerialEndpoint::OpenDevice(const std::string& path, std::uint32_t baud, std::string& error) {
    io_->Close();
    io_->line.Reset(::CreateFileW(DevicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    const HANDLE port = io_->Port();
    if (!io_->line.Valid()) {
        error = "cannot open " + path + ": " + platform::SystemMessage(::GetLastError());
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    bool ok = ::GetCommState(port, &dcb) != 0;
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    ok = ok && ::SetCommState(port, &dcb) != 0;
    // Reads return at once with what has arrived; a write gives up after a bounded wait.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
    ok = ok && ::SetCommTimeouts(port, &timeouts) != 0;
    ok = ok && ::SetCommMask(port, EV_RXCHAR) != 0;
    ok = ok && io_->arrivalEvent.Valid() && io_->transferEvent.Valid();
    if (!ok) {
        error = path + " is not a serial line that takes " + std::to_string(baud) + " 8N1";
        return false;
    }
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    path_ = path;
    return true;
}

bool SerialEndpoint::PrepareWait() {
    const HANDLE port = io_->Port();
    DWORD ignored = 0;
    // A wait that has ended is collected; one still pending goes on watching.
    if (io_->waiting && (::GetOverlappedResult(port, &io_->arrival, &ignored, FALSE) ||
                         ::GetLastError() != ERROR_IO_INCOMPLETE)) {
        io_->waiting = false;
    }
    if (!io_->waiting) {
        ::ResetEvent(io_->arrivalEvent.Get());
        if (::WaitCommEvent(port, &io_->events, &io_->arrival)) return true;
        // A port that refuses the wait is read, a millisecond on: the read tells whether it is
        // gone, and a driver without the wait is looked at, not spun on.
        if (::GetLastError() != ERROR_IO_PENDING) {
            ::Sleep(1);
            return true;
        }
        io_->waiting = true;
    }
    // Bytes that came before the wait was set up do not end it: look at the queue too.
    DWORD errors = 0;
    COMSTAT status{};
    return !::ClearCommError(port, &errors, &status) || status.cbInQue > 0;
}

std::intptr_t SerialEndpoint::WaitHandle() const {
    return reinterpret_cast<std::intptr_t>(io_->arrivalEvent.Get());
}

long SerialEndpoint::Read(std::span<std::uint8_t> buffer) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    ::ResetEvent(io_->transferEvent.Get());
    const BOOL started = ::ReadFile(io_->Port(), buffer.data(), want, nullptr, &io_->transfer);
    if (!Finish(io_->Port(), io_->transfer, started, got)) return -1;
    return static_cast<long>(got);
}

bool SerialEndpoint::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAXDWORD));
        ::ResetEvent(io_->transferEvent.Get());
        const BOOL started =
            ::WriteFile(io_->Port(), bytes.data() + done, want, nullptr, &io_->transfer);
        if (!Finish(io_->Port(), io_->transfer, started, written)) return false;
        if (written == 0) return false;  // still full when the write time-out ran out
        done += written;
    }
    return true;
}

}  // namespace ncferry::sim
