#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "protocol/comm_port.h"
#include "protocol/serial_link.h"
#include "protocol/windows_text.h"

namespace ncferry::protocol {

namespace {

// A write that moves nothing for this long gives up, as the POSIX port's does.
constexpr DWORD kWriteStallMs = 5000;

// Bits per second of a baud-table code; DCB.BaudRate takes any of them, 7200 included.
unsigned BitsPerSecond(std::int32_t baudCode) {
    for (const BaudRow& row : BaudTable) {
        if (row.code == baudCode) return row.bitsPerSecond;
    }
    return 0;
}

// Modem-line requests on a driver without modem lines (some virtual ports) have nothing to do.
bool NoModemLines(DWORD err) {
    return err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED ||
           err == ERROR_INVALID_PARAMETER;
}

// A write may take the line time of its bytes, with room to spare, plus the stall time. A read
// ends when it has the bytes it asked for or after `readWaitMs`: asked for one byte, it is the
// driver's own wait, which wakes on the byte; asked for what is queued, it returns at once.
COMMTIMEOUTS Timeouts(unsigned bitsPerSecond, DWORD readWaitMs) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = 0;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = readWaitMs;
    t.WriteTotalTimeoutMultiplier = bitsPerSecond > 0 ? (12000 + bitsPerSecond - 1) / bitsPerSecond : 0;
    t.WriteTotalTimeoutConstant = kWriteStallMs;
    return t;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::string WindowsPortName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0) return path;
    // "COM3:" as the old device syntax has it.
    std::string name = path;
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name.empty()) return path;
    for (const char c : name) {
        if (IsSeparator(c)) return path;
    }
    return "\\\\.\\" + name;
}

std::string PortErrorText(int err) {
    switch (static_cast<DWORD>(err)) {
        // A COM port allows one open handle: a second open is refused as access denied.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return "in use by another program";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
            return "no such device";
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return "not a serial port";
        default:
            return platform::SystemMessage(static_cast<unsigned long>(err));
    }
}

std::unique_ptr<SerialPort> MakeSystemPort() { return std::make_unique<CommPort>(); }

std::string PortPaths::PathOf(int portNumber) const {
    if (auto it = overrides_.find(portNumber); it != overrides_.end()) return it->second;
    if (portNumber < 1) return {};
    return "COM" + std::to_string(portNumber);
}

int CommPort::Fail(const char* what) {
    const DWORD err = ::GetLastError();
    error_ = std::string(what) + PortErrorText(static_cast<int>(err));
    ::SetLastError(err);
    return -1;
}

int CommPort::Open(const std::string& path) {
    Close();
    error_.clear();
    if (path.empty()) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail("");
    }
    // No sharing: the port is this program's alone while open.
    const HANDLE h = ::CreateFileW(platform::Widen(WindowsPortName(path)).c_str(),
                                   GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("");
    handle_.Reset(h);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetFileType(h) != FILE_TYPE_CHAR || !::GetCommState(h, &dcb)) {
        Close();
        error_ = "not a serial port";
        return -1;
    }
    if (!ApplyTimeouts(0, 1)) {
        Fail("cannot set the line: ");
        const std::string reason = error_;
        Close();
        error_ = reason;
        return -1;
    }
    return 0;
}

void CommPort::Close() {
    handle_.Reset();
    inHead_ = inTail_ = 0;
}

int CommPort::SetSpeed(std::int32_t baudCode, std::int32_t lineControl) {
    if (!handle_.Valid()) return -1;
    if (baudCode < 0 || baudCode >= 20) {
        error_ = "no such speed";
        return -1;
    }
    const HANDLE h = handle_.Get();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) return Fail("");
    const DWORD previousSpeed = dcb.BaudRate;
    // Raw bytes both ways: nothing translated, dropped or stopped on a line error; parity, if
    // any, is sent but not checked, as on the termios side.
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.ByteSize = static_cast<BYTE>(5 + (lineControl & 3));
    dcb.StopBits = (lineControl & 4) ? TWOSTOPBITS : ONESTOPBIT;
    switch (lineControl & 0x38) {
        case 0x08: dcb.Parity = ODDPARITY; break;
        case 0x18: dcb.Parity = EVENPARITY; break;
        default: dcb.Parity = NOPARITY; break;
    }
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.BaudRate = BitsPerSecond(baudCode);
    if (!::SetCommState(h, &dcb)) {
        // One call sets all; the line alone at the old speed tells which part was refused.
        const DWORD err = ::GetLastError();
        dcb.BaudRate = previousSpeed;
        const bool lineTaken = ::SetCommState(h, &dcb) != 0;
        ::SetLastError(err);
        return Fail(lineTaken ? "the port does not take this speed: " : "cannot set the line: ");
    }
    if (!ApplyTimeouts(dcb.BaudRate, readWaitMs_)) return Fail("cannot set the line: ");
    return 0;
}

int CommPort::SetFlowControl(std::int32_t word) {
    if (!handle_.Valid()) return -1;
    const HANDLE h = handle_.Get();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) return -1;
    const bool hardware = (word & 3) != 0;
    const bool software = (word & 12) != 0;
    dcb.fOutxCtsFlow = hardware ? TRUE : FALSE;
    dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = software ? TRUE : FALSE;
    dcb.fInX = software ? TRUE : FALSE;
    if (software) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
    }
    return ::SetCommState(h, &dcb) ? 0 : Fail("cannot set flow control: ");
}

int CommPort::ModemLine(bool on, unsigned long set, unsigned long clear, const char* what) {
    if (!handle_.Valid()) return -1;
    if (::EscapeCommFunction(handle_.Get(), on ? set : clear) || NoModemLines(::GetLastError())) {
        return 0;
    }
    return Fail(what);
}

int CommPort::SetDtr(bool on) { return ModemLine(on, SETDTR, CLRDTR, "cannot set DTR: "); }

int CommPort::SetRts(bool on) { return ModemLine(on, SETRTS, CLRRTS, "cannot set RTS: "); }

bool CommPort::ApplyTimeouts(unsigned bitsPerSecond, DWORD readWaitMs) {
    COMMTIMEOUTS t = Timeouts(bitsPerSecond, readWaitMs);
    if (!::SetCommTimeouts(handle_.Get(), &t)) return false;
    bitsPerSecond_ = bitsPerSecond;
    readWaitMs_ = readWaitMs;
    return true;
}

bool CommPort::Fill() {
    if (!handle_.Valid()) return false;
    if (inHead_ == inTail_) inHead_ = inTail_ = 0;
    // Only what the driver already holds: asked for no more, the read returns at once.
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle_.Get(), &errors, &status) || status.cbInQue == 0) return false;
    return ReadInto(std::min<DWORD>(status.cbInQue, static_cast<DWORD>(sizeof in_ - inTail_)));
}

bool CommPort::ReadInto(unsigned long count) {
    DWORD n = 0;
    if (!::ReadFile(handle_.Get(), in_ + inTail_, count, &n, nullptr) || n == 0) return false;
    inTail_ += static_cast<int>(n);
    return true;
}

int CommPort::InputQueueCount() {
    if (inHead_ == inTail_) Fill();
    return inTail_ - inHead_;
}

int CommPort::Read(std::uint8_t* buffer, int count) {
    if (inHead_ == inTail_ && !Fill()) return 0;
    int n = 0;
    while (n < count && inHead_ < inTail_) buffer[n++] = in_[inHead_++];
    return n;
}

int CommPort::Write(const char* buffer, int count) {
    if (!handle_.Valid()) return -1;
    int done = 0;
    // A slow line, or one held by flow control, may take a frame in pieces; a write that ends
    // on its time-out with nothing sent gives up.
    while (done < count) {
        DWORD n = 0;
        if (!::WriteFile(handle_.Get(), buffer + done, static_cast<DWORD>(count - done), &n,
                         nullptr) ||
            n == 0) {
            break;
        }
        done += static_cast<int>(n);
    }
    return done;
}

void CommPort::FlushInput() {
    inHead_ = inTail_ = 0;
    if (handle_.Valid()) ::PurgeComm(handle_.Get(), PURGE_RXCLEAR | PURGE_TXCLEAR);
}

bool CommPort::WaitReadable(int ms) {
    if (inHead_ < inTail_) return true;
    if (!handle_.Valid() || ms <= 0) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    inHead_ = inTail_ = 0;
    // The read itself is the wait: it returns with the first byte, or empty after `ms`.
    const auto start = std::chrono::steady_clock::now();
    const DWORD wait = static_cast<DWORD>(ms);
    if ((readWaitMs_ == wait || ApplyTimeouts(bitsPerSecond_, wait)) && ReadInto(1)) {
        Fill();  // and whatever came with it
        return true;
    }
    // A port that fails every read at once (unplugged) still waits out the interval, so the
    // caller does not spin.
    const auto left = std::chrono::milliseconds(ms) - (std::chrono::steady_clock::now() - start);
    if (left > std::chrono::milliseconds(0)) std::this_thread::sleep_for(left);
    return false;
}

}  // namespace ncferry::protocol
