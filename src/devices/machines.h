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
// Every line longer than this is an error, comments too: it is never cut short, and a line
// never costs more than this to hold. Counted in bytes, without the line break (a Chinese
// character takes three).
inline constexpr std::size_t kMaxMachinesLineLength = 199;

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

// A section of the file that gives no machine, and why: its problems, as in `problems`.
struct LeftOutMachine {
    std::string name;
    std::vector<std::string> problems;
};

struct MachinesFile {
    std::vector<Machine> machines;      // in file order, names unique
    std::vector<std::string> problems;  // "<file>:<line>: <what>", or "<file>: <what>"
    // Sections whose name could be read but that were left out for a problem, in file order
    // (a name given twice is here twice).
    std::vector<LeftOutMachine> leftOut;
    bool unread = false;  // the file was there but could not be read at all
};

// Reads machines from the file's text; `fileLabel` starts each problem. Text longer than
// kMaxMachinesFileSize is refused whole. A line longer than kMaxMachinesLineLength is a
// problem and keeps the machine it stands in out.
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

// `text` with its control characters as \xNN, so it can be shown on a terminal as it is.
std::string EscapeControls(std::string_view text);

// Why no machine of that name can be used: the problems of every section of that name that
// was left out; empty when there is none.
std::vector<std::string> WhyLeftOut(const MachinesFile& file, std::string_view name);

// The machines as file text that ParseMachines reads back to the same machines. Control
// characters, which no valid machine holds, are written as '?' so each key stays on its line.
std::string FormatMachines(const std::vector<Machine>& machines);

// A device table as machines file text: one machine "nc<ID>" per entry 1..100 holding an IPv4
// address, with the table's stored link mode (Com: the serial link on the default port's
// device). Empty entries are skipped; any other entry is named in a comment of the text and,
// when `leftOut` is given, in a line there.
std::string ImportDeviceTable(const DeviceTable& table,
                              std::vector<std::string>* leftOut = nullptr);

// Why a file's bytes loaded into `table` cannot be a device table, or empty when they may be
// one. The one sure sign: the text of an entry 1..100 (up to its zero) holds a control
// character, which no address typed into the window holds. Entry 0, bytes behind an entry's
// zero and a file shorter or longer than a table are what a table may hold, and pass.
std::string NotADeviceTable(const DeviceTable& table);

}  // namespace ncferry::devices
