// Texts and conversions of the application shell that need no window: the device ID typed into
// the device box and the serial line's status texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ncferry::app {

inline constexpr int kFirstDeviceId = 1;
inline constexpr int kLastDeviceId = 100;

// A device ID read from its text, or the message that refuses the text.
using DeviceIdText = std::variant<int, std::string>;

// Decimal digits with an optional sign, as the device box has always been read; a number that
// is not a device ID (1..100) is refused too, as it would address no entry of the table.
DeviceIdText ParseDeviceId(std::string_view text);

// The status of the serial line after start-up: "COM3 BaudRate:115200 Data:8" or
// "OPEN COM3 Error".
std::string StartupPortText(bool opened, int portNumber, int baudIndex);
// The same after a change of port or speed, in Chinese: "COM3 波特率:115200 数据位:8" or
// "打开COM3错误".
std::string PortChangeText(bool opened, int portNumber, int baudIndex);
// Why a port did not open, for panel 1 beside those texts: "COM7 (/dev/ttyS6): no such device".
std::string PortFailureText(int portNumber, const std::string& path, const std::string& reason);

}  // namespace ncferry::app
