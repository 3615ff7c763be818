/*
 * Checks a typed device ID and builds the serial line's status texts. No function here keeps state
 * between calls, and a refused ID comes back as a message in place of the number.
 */
#include "app/shell_texts.h"

#include <charconv>

#include "protocol/serial_link.h"

namespace ncferry::app {

namespace {

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string BaudName(int baudIndex) {
    // An index outside the table gives an empty name, so the status text then reads "BaudRate:
    // Data:8".
    if (baudIndex < 0 || baudIndex >= protocol::kBaudCount) return {};
    return protocol::BaudTable[static_cast<std::size_t>(baudIndex)].name;
}

}  // namespace

DeviceIdText ParseDeviceId(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Wider than int, so that the limit below can tell the cases apart: -2147483648 passes as an
    // integer and is refused as a device ID, while 2147483648 is refused as no integer.
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The sign is taken above; from_chars would take a second one.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || ec != std::errc() ||
        end != digits.data() + digits.size() || value > 2147483647LL + (negative ? 1 : 0)) {
        return Quoted(text) + " is not a valid integer value";
    }
    if (negative) value = -value;
    // Checked after the sign is applied: "-5" is an integer but no device ID, and "+007" gives 7.
    if (value < kFirstDeviceId || value > kLastDeviceId) {
        return Quoted(text) + " is not a valid device ID (1 to 100)";
    }
    return static_cast<int>(value);
}

std::string StartupPortText(bool opened, int portNumber, int baudIndex) {
    if (!opened) return "OPEN COM" + std::to_string(portNumber) + " Error";
    return "COM" + std::to_string(portNumber) + " BaudRate:" + BaudName(baudIndex) + " Data:8";
}

std::string PortChangeText(bool opened, int portNumber, int baudIndex) {
    if (!opened) return "打开COM" + std::to_string(portNumber) + "错误";
    return "COM" + std::to_string(portNumber) + " 波特率:" + BaudName(baudIndex) + " 数据位:8";
}

std::string PortFailureText(int portNumber, const std::string& path, const std::string& reason) {
    return "COM" + std::to_string(portNumber) + " (" + path + "): " + reason;
}

}  // namespace ncferry::app
