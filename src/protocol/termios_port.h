// The serial port on POSIX: termios on a tty device (or a pseudo-terminal).
#pragma once

#include <cstdint>
#include <string>

#include "protocol/codec.h"
#include "protocol/serial_port.h"
#include "protocol/unique_fd.h"

namespace ncferry::protocol {

class TermiosPort final : public SerialPort {
public:
    TermiosPort() = default;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;
    ~TermiosPort() override { Close(); }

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

    int fd() const { return fd_.Get(); }

private:
    bool Fill();  // reads what is waiting into the small input buffer
    int Fail(const char* what);  // keeps the reason for errno; returns -1

    std::string error_;
    UniqueFd fd_;
    // Bytes already taken from the driver in one read but not yet handed out: room for a whole
    // reply, so one that has arrived is taken in one read.
    std::uint8_t in_[kReplyFrameCapacity] = {};
    int inHead_ = 0;
    int inTail_ = 0;
};

}  // namespace ncferry::protocol
