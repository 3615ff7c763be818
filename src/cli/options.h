// The tool's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ncferry::cli {

struct Options {
    std::optional<std::string> net;  // UDP to this IPv4 address
    std::uint16_t port = 502;
    std::optional<std::string> serial;  // a terminal path, or COMn
    int baudIndex = 16;                 // 115200
    std::uint8_t id = 1;
    std::int32_t timeoutMs = 600;
    std::int32_t retries = 5;
    std::int64_t waitMs = 0;  // for another program's hold on the NC
    std::optional<std::string> deviceTable;
    bool json = false;
    bool verify = false;
    bool force = false;  // get: replace a local file its permissions protect
    bool help = false;

    std::string command;
    std::vector<std::string> args;
};

// Parses everything after the program name; on a fault, `error` says what and nothing else
// counts.
bool ParseOptions(const std::vector<std::string>& argv, Options& out, std::string& error);

std::string UsageText();

}  // namespace ncferry::cli
