// Named machines: a text file in the user's configuration folder that gives each NC a name and
// says how to reach it, one INI section per machine:
//
//   [mill1]
//   link = net              ; net or serial (left out: whichever of address/serial is given)
//   address = 192.168.1.20  ; IPv4 address or host name, resolved by the caller
//   port = 502              ; UDP port
//   id = 1                  ; device ID 1..100
//   serial = /dev/ttyUSB0   ; serial device
//   baud = 115200           ; one of the serial speeds of protocol::BaudTable
//
// A machine with any problem is left out, so a typing error never sends a program to a machine
// that was not meant; the problems say what and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_table.h"
#include "protocol/link.h"
#include "protocol/serial_link.h"

namespace ncferry::devices {

inline constexpr std::uint16_t kDefaultMachinePort = 502;
inline constexpr std::size_t kMaxMachineNameLength = 64;
inline constexpr std::size_t kMaxMachines = 1000;
inline constexpr std::size_t kMaxMachinesFileSize = 1 << 20;
// Problems beyond this many are summed up in one last line.
inline constexpr std::size_t kMaxMachineProblems = 50;

struct Machine {
    std::string name{};
    protocol::LinkMode link = protocol::LinkMode::Net;
    std::string address{};  // net: IPv4 address or host name
    std::uint16_t port = kDefaultMachinePort;
    std::uint8_t id = 1;
    std::string serial{};                         // serial: device path
    int baudIndex = protocol::kDefaultBaudIndex;  // row of protocol::BaudTable
    int line = 0;  // line of the section header; 0 when not read from a file

    bool operator==(const Machine&) const = default;
};

struct MachinesFile {
    std::vector<Machine> machines;      // in file order, names unique
    std::vector<std::string> problems;  // "<file>:<line>: <what>", or "<file>: <what>"
};

// Reads machines from the file's text; `fileLabel` starts each problem. Text longer than
// kMaxMachinesFileSize is refused whole. Lines are limited to 199 characters (comment lines
// excepted): a longer line is a problem, never cut short.
MachinesFile ParseMachines(std::string_view text, std::string_view fileLabel);

// The same from a file. A file that does not exist is an empty list without problems; one that
// cannot be read, is no regular file or is too large is a problem. Never blocks on a FIFO.
MachinesFile LoadMachines(const std::string& path);

// $XDG_CONFIG_HOME/ncferry/machines.conf, else $HOME/.config/ncferry/machines.conf; empty when
// neither is set (a relative XDG_CONFIG_HOME counts as not set). On Windows
// %APPDATA%\ncferry\machines.conf, empty when APPDATA is not an absolute path.
std::string DefaultMachinesPath();

// The machine of that name (names are compared exactly), or null.
const Machine* FindMachine(const MachinesFile& file, std::string_view name);

// The machines as file text that ParseMachines reads back to the same machines. Control
// characters, which no valid machine holds, are written as '?' so each key stays on its line.
std::string FormatMachines(const std::vector<Machine>& machines);

// A device table as machines file text: one machine "nc<ID>" per entry 1..100 holding an IPv4
// address, with the table's stored link mode (Com: the serial link on the default port's
// device). Empty entries are skipped; any other entry is named in a comment of the text and,
// when `leftOut` is given, in a line there.
std::string ImportDeviceTable(const DeviceTable& table,
                              std::vector<std::string>* leftOut = nullptr);

}  // namespace ncferry::devices
