// The command line of ncferry-sim.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/simulator.h"

namespace ncferry::sim {

inline constexpr std::uint16_t kDefaultUdpPort = 502;
inline constexpr std::uint32_t kDefaultBaud = 115200;

struct SimOptions {
    bool help = false;
    bool udp = false;  // set when --udp is given or no link option is
    std::string udpAddress = "127.0.0.1";
    std::uint16_t udpPort = kDefaultUdpPort;
    bool pty = false;
    std::string serialDevice;
    std::uint32_t baud = kDefaultBaud;
    std::string tracePath;
    std::string dncOutPath;
    NcSettings nc;
};

// Parses the arguments after the program name; false with a message on the first fault.
bool ParseOptions(std::span<const std::string_view> args, SimOptions& out, std::string& error);

std::string HelpText();

}  // namespace ncferry::sim
