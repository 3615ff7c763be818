// The serial port on Windows: a COM device through the communications API.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/codec.h"
#include "protocol/serial_port.h"
#include "protocol/unique_handle.h"

namespace ncferry::protocol {

// The device name a port is opened by: "COM3" becomes \\.\COM3, which COM10 and above need; a
// name already in the device namespace (\\.\...) or a path stays as it is.
std::string WindowsPortName(const std::string& path);

class CommPort final : public SerialPort {
public:
    CommPort() = default;
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;
    ~CommPort() override { Close(); }

    int Open(const std::string& path) override;
    void Close() override;
    int SetSpeed(std::int32_t baudCode, std::int32_t lineControl) override;
    int SetFlowControl(std::int32_t word) override;
    int SetDtr(bool on) override;
    int SetRts(bool on) override;
    int InputQueueCount() override;
    int Read(std::uint8_t* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    void FlushInput() override;
    bool WaitReadable(int ms) override;
    std::string ErrorText() const override { return error_; }

private:
    bool Fill();  // reads what is waiting into the small input buffer, never waiting
    // One read of up to `count` bytes into the input buffer, under the time-outs set.
    bool ReadInto(unsigned long count);
    bool ApplyTimeouts(unsigned bitsPerSecond, unsigned long readWaitMs);
    int Fail(const char* what);  // keeps the reason for GetLastError(); returns -1
    int ModemLine(bool on, unsigned long set, unsigned long clear, const char* what);

    std::string error_;
    UniqueHandle handle_;  // the device; invalid when closed
    // The time-outs the driver holds: the write's speed, the read's wait for a first byte.
    unsigned bitsPerSecond_ = 0;
    unsigned long readWaitMs_ = 1;
    // Bytes already taken from the driver in one read but not yet handed out: room for a whole
    // reply, so one that has arrived is taken in one read.
    std::uint8_t in_[kReplyFrameCapacity] = {};
    int inHead_ = 0;
    int inTail_ = 0;
};

}  // namespace ncferry::protocol
