// The window's command line, for this machine's set-ups only: `--com N=PATH` gives port
// number N a device path, `--nc-port N` sends to UDP port N instead of 502, `--dnc` shows the
// DNC and diagnostics buttons.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"

namespace ncferry::app {

struct ShowUsage {};

inline constexpr const char* kUsage =
    "usage: ncferry-gui [--com N=PATH]... [--nc-port PORT] [--test-peer ADDRESS] [--dnc]\n"
    "  --com N=PATH          serial port number N (as COMN in the window) is the device PATH\n"
    "  --nc-port PORT        the NC's UDP port, in place of 502\n"
    "  --test-peer ADDRESS   where the hidden test buttons send (127.0.0.1), UDP port 2232\n"
    "  --dnc                 show the DNC and diagnostics buttons (also: dnc = on in\n"
    "                        ncferry-gui.conf beside IpAddr.dat)\n";

// The options, a request for the usage text, or the message that refuses the arguments.
using ParsedOptions = std::variant<AppOptions, ShowUsage, std::string>;

ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace ncferry::app
