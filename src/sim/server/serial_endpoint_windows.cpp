// The serial line on Windows: a COM port, raw, 8N1, no flow control. Windows has no
// pseudo-terminals; a pair of virtual COM ports plays that part there.
#include <windows.h>

#include <algorithm>

#include "protocol/windows_text.h"
#include "sim/server/serial_endpoint.h"

namespace ncferry::sim {

namespace {

constexpr DWORD kWriteWaitMs = 2000;

HANDLE Port(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// "COM10" and above open only in the device namespace; "COM1" opens either way.
std::wstring DevicePath(const std::string& name) {
    const std::wstring wide = platform::Widen(name);
    return wide.starts_with(L"\\\\") ? wide : L"\\\\.\\" + wide;
}

}  // namespace

SerialEndpoint::~SerialEndpoint() {
    if (Port(line_) != INVALID_HANDLE_VALUE) ::CloseHandle(Port(line_));
}

bool SerialEndpoint::OpenPty(std::string& error) {
    error = "pseudo-terminals are not available in the Windows simulator; use --serial COMn";
    return false;
}

bool SerialEndpoint::OpenDevice(const std::string& path, std::uint32_t baud, std::string& error) {
    if (Port(line_) != INVALID_HANDLE_VALUE) ::CloseHandle(Port(line_));
    line_ = reinterpret_cast<std::intptr_t>(::CreateFileW(DevicePath(path).c_str(),
                                                          GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                          OPEN_EXISTING, 0, nullptr));
    if (Port(line_) == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": " + platform::SystemMessage(::GetLastError());
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    bool ok = ::GetCommState(Port(line_), &dcb) != 0;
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
    ok = ok && ::SetCommState(Port(line_), &dcb) != 0;
    // Reads return at once with what has arrived; a write gives up after a bounded wait.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
    ok = ok && ::SetCommTimeouts(Port(line_), &timeouts) != 0;
    if (!ok) {
        error = path + " is not a serial line that takes " + std::to_string(baud) + " 8N1";
        return false;
    }
    ::PurgeComm(Port(line_), PURGE_RXCLEAR | PURGE_TXCLEAR);
    path_ = path;
    return true;
}

long SerialEndpoint::Read(std::span<std::uint8_t> buffer) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    if (!::ReadFile(Port(line_), buffer.data(), want, &got, nullptr)) return -1;
    return static_cast<long>(got);
}

bool SerialEndpoint::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAXDWORD));
        if (!::WriteFile(Port(line_), bytes.data() + done, want, &written, nullptr)) return false;
        if (written == 0) return false;  // still full when the write time-out ran out
        done += written;
    }
    return true;
}

}  // namespace ncferry::sim
