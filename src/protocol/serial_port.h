// Port layer under the serial link: the few operations the link needs from a serial port.
// Results follow the convention the link expects: 0 is success. The system's own port is
// termios on POSIX (termios_port.h) and the communications API on Windows (comm_port.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ncferry::protocol {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual int Open(const std::string& path) = 0;  // 0 when opened
    virtual void Close() = 0;
    // Speed by baud-table code (0..19) and the line control word (3: 8N1).
    virtual int SetSpeed(std::int32_t baudCode, std::int32_t lineControl) = 0;
    virtual int SetFlowControl(std::int32_t word) = 0;  // 0: none; 3 hardware; 12 software
    virtual int SetDtr(bool on) = 0;
    virtual int SetRts(bool on) = 0;
    virtual int InputQueueCount() = 0;  // bytes waiting; 0 or less means none
    virtual int Read(std::uint8_t* buffer, int count) = 0;  // bytes read, or <= 0
    virtual int Write(const char* buffer, int count) = 0;
    // Throws away whatever has arrived and not been read.
    virtual void FlushInput() = 0;
    // Waits up to `ms` milliseconds for input, returning as soon as a byte is there; true
    // when some is waiting. A closed or hung-up port sleeps the time out.
    virtual bool WaitReadable(int ms) = 0;
    // Why the last Open or setting failed, in words an operator can act on; empty if unknown.
    virtual std::string ErrorText() const { return {}; }
};

// The system's reason for a port that would not open, as an operator reads it: `err` is an
// errno value on POSIX, a GetLastError() code on Windows.
std::string PortErrorText(int err);

// A closed port of the system's own kind.
std::unique_ptr<SerialPort> MakeSystemPort();

// Port number n is /dev/ttyS(n-1), on Windows COMn, unless mapped to another path (a USB
// adapter, a by-id name, a pseudo-terminal in tests).
class PortPaths {
public:
    void Map(int portNumber, std::string path) { overrides_[portNumber] = std::move(path); }
    std::string PathOf(int portNumber) const;

private:
    std::map<int, std::string> overrides_;
};

}  // namespace ncferry::protocol
