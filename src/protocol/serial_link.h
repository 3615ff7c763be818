// Serial link: the port's settings and open state, and the serial halves of the link
// functions (one byte per receive call, one whole frame per send).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "protocol/codec.h"
#include "protocol/serial_port.h"

namespace ncferry::protocol {

struct BaudRow {
    char name[10];
    std::int32_t code;
    std::uint32_t bitsPerSecond;
};

inline constexpr int kBaudCount = 20;
extern const std::array<BaudRow, kBaudCount> BaudTable;
inline constexpr int kDefaultBaudIndex = 16;  // 115200
inline constexpr int kDefaultPortNumber = 3;   // COM3

// Lets the window handle its pending events while the link waits on the user-interface thread.
using MessagePump = std::function<void()>;

class SerialLink {
public:
    // Owns a port of the system's own kind unless given another port layer.
    explicit SerialLink(std::unique_ptr<SerialPort> port = nullptr);

    void SerialSetup(std::int32_t portNumber, std::int32_t baudIndex);
    bool SerialOpen();
    bool SerialConfigure();
    void SerialClose();

    std::uint8_t Receive();          // one byte, or 0xFF (NoData); never waits
    void Send(const char* frame);    // the frame up to and including its first LF
    // Waits up to `ms` for input, returning as soon as a byte is there. On the thread that
    // installed the message pump it waits at most one short slice, so the window's events
    // are handled between slices.
    void Wait(std::int32_t ms);

    // Line time of `characters` at the selected speed (10 bits each) plus a margin.
    std::int32_t LineTimeMs(std::uint32_t characters) const;

    // Installs the pump; the calling thread is taken as the user-interface thread.
    void SetMessagePump(MessagePump pump);

    // Why the last SerialOpen failed, as the port layer words it (empty after a success).
    const std::string& OpenError() const { return openError_; }

    PortPaths& Paths() { return paths_; }
    bool IsOpen() const { return open_; }
    std::int32_t PortNumber() const { return portNumber_; }
    std::int32_t BaudIndex() const { return baudIndex_; }
    SerialPort& Port() { return *port_; }

private:
    void PumpIfUiThread();

    std::unique_ptr<SerialPort> port_;
    PortPaths paths_;
    std::int32_t portNumber_ = kDefaultPortNumber;
    std::int32_t baudIndex_ = kDefaultBaudIndex;
    std::int32_t baudCode_ = kDefaultBaudIndex;
    std::int32_t parity_ = 0;
    std::int32_t dataBits_ = 3;
    std::int32_t stopBits_ = 0;
    bool hardwareFlow_ = false;
    bool softwareFlow_ = false;
    bool dtr_ = true;
    bool rts_ = true;
    bool open_ = false;
    std::string openError_;
    std::array<char, kRequestFrameCapacity> sendBuffer_{};
    MessagePump pump_;
    std::thread::id uiThread_;
};

}  // namespace ncferry::protocol
