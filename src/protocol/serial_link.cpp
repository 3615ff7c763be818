#include "protocol/serial_link.h"

#include <algorithm>
#include <cstring>

namespace ncferry::protocol {

const std::array<BaudRow, kBaudCount> BaudTable{{
    {"50", 0, 50},         {"75", 1, 75},         {"110", 2, 110},       {"134", 3, 134},
    {"150", 4, 150},       {"300", 5, 300},       {"600", 6, 600},       {"1200", 7, 1200},
    {"1800", 8, 1800},     {"2400", 9, 2400},     {"4800", 10, 4800},    {"7200", 11, 7200},
    {"9600", 12, 9600},    {"19200", 13, 19200},  {"38400", 14, 38400},  {"57600", 15, 57600},
    {"115200", 16, 115200}, {"230400", 17, 230400}, {"460800", 18, 460800}, {"921600", 19, 921600},
}};

namespace {
constexpr std::uint8_t kNoDataByte = 0xFF;
// Headroom over the pure line time for the NC's own turnaround.
constexpr std::int32_t kLineMarginMs = 20;
// The longest the user-interface thread waits on the line before it handles its events.
constexpr std::int32_t kPumpSliceMs = 1;
}  // namespace

SerialLink::SerialLink(std::unique_ptr<SerialPort> port)
    : port_(port ? std::move(port) : MakeSystemPort()) {}

void SerialLink::SerialSetup(std::int32_t portNumber, std::int32_t baudIndex) {
    portNumber_ = portNumber;
    baudIndex_ = baudIndex;
    // No row for a typed speed: the open then fails on the speed.
    baudCode_ = (baudIndex >= 0 && baudIndex < kBaudCount) ? BaudTable[baudIndex].code : -1;
    parity_ = 0;
    dataBits_ = 3;
    stopBits_ = 0;
    hardwareFlow_ = false;
    softwareFlow_ = false;
    dtr_ = true;
    rts_ = true;
    port_->Close();
    open_ = false;
}

bool SerialLink::SerialOpen() {
    openError_.clear();
    if (port_->Open(paths_.PathOf(portNumber_)) != 0) {
        openError_ = port_->ErrorText();
        return false;
    }
    if (!SerialConfigure()) {
        openError_ = port_->ErrorText();
        if (openError_.empty() && (baudCode_ < 0 || baudCode_ >= kBaudCount))
            openError_ = "no such speed";
        port_->Close();
        return false;
    }
    open_ = true;
    return true;
}

bool SerialLink::SerialConfigure() {
    if (port_->SetSpeed(baudCode_, parity_ | dataBits_ | stopBits_) != 0) return false;
    const std::int32_t flow = (hardwareFlow_ ? 3 : 0) + (softwareFlow_ ? 12 : 0);
    if (port_->SetFlowControl(flow) != 0) return false;
    if (port_->SetDtr(dtr_) != 0) return false;
    if (!hardwareFlow_ && port_->SetRts(rts_) != 0) return false;
    return true;
}

void SerialLink::SerialClose() {
    port_->Close();
    open_ = false;
}

std::uint8_t SerialLink::Receive() {
    if (open_ && port_->InputQueueCount() > 0) {
        std::uint8_t byte = 0;
        return port_->Read(&byte, 1) == 1 ? byte : kNoDataByte;
    }
    PumpIfUiThread();
    return kNoDataByte;
}

void SerialLink::Wait(std::int32_t ms) {
    if (pump_ && std::this_thread::get_id() == uiThread_) ms = std::min(ms, kPumpSliceMs);
    // A closed port has nothing to wait on; the port layer sleeps the time out instead.
    if (ms > 0) port_->WaitReadable(ms);
}

void SerialLink::Send(const char* frame) {
    if (!open_) return;
    std::size_t n = 0;
    while (n < sendBuffer_.size()) {
        sendBuffer_[n] = frame[n];
        if (frame[n++] == '\n') break;
    }
    // A reply to an earlier attempt that came too late must not pass for this one's.
    port_->FlushInput();
    port_->Write(sendBuffer_.data(), static_cast<int>(n));
}

std::int32_t SerialLink::LineTimeMs(std::uint32_t characters) const {
    if (baudIndex_ < 0 || baudIndex_ >= kBaudCount) return 0;
    const std::uint64_t bps = BaudTable[baudIndex_].bitsPerSecond;
    const std::uint64_t ms = (static_cast<std::uint64_t>(characters) * 10 * 1000 + bps - 1) / bps;
    return static_cast<std::int32_t>(ms) + kLineMarginMs;
}

void SerialLink::SetMessagePump(MessagePump pump) {
    pump_ = std::move(pump);
    uiThread_ = std::this_thread::get_id();
}

void SerialLink::PumpIfUiThread() {
    if (pump_ && std::this_thread::get_id() == uiThread_) pump_();
}

}  // namespace ncferry::protocol
