// The tool's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ncferry::cli {

struct Options {
    std::optional<std::string> net;  // UDP to this IPv4 address or host name
    std::optional<std::uint16_t> port;  // 502 unless a named machine says otherwise
    std::optional<std::string> serial;  // a terminal path, or COMn
    std::optional<int> baudIndex;       // 115200 unless a named machine says otherwise
    std::optional<std::uint8_t> id;     // 1 unless a named machine says otherwise
    std::optional<std::string> machine;  // a section of machines.conf
    std::int32_t timeoutMs = 600;
    std::int32_t retries = 5;
    std::int64_t waitMs = 0;  // for another program's hold on the NC
    std::optional<std::string> deviceTable;
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    bool verify = false;
    bool force = false;       // get: replace a protected local file; put: the system file
    bool recursive = false;   // get, put: whole directory trees
    bool parents = false;     // mkdir: make the missing parents, and no error for an existing one
    bool noClobber = false;   // put: never replace a remote file
    bool dryRun = false;      // get, put, rm: say what would be done; nothing is changed
    std::optional<std::string> as;  // put: the remote name
    std::optional<std::string> log;  // the transfer log, in place of the default
    // dnc
    std::int64_t fromLine = 0;       // restart from this line (0: from the top)
    std::optional<double> safeZ;     // the restart's safe height
    std::optional<double> plungeFeed;  // the restart's plunge feed (default: the program's own)
    bool yes = false;                // dnc: the restart's preamble, rm: several deletions,
                                     // need no confirmation
    std::int64_t stallAfterMs = 30'000;  // "NC silent" alarm; 0 off
    std::int64_t idleAfterMs = 0;        // "NC not taking blocks" alarm; 0 off
    std::optional<std::string> onStall;  // a command run when an alarm is raised or clears
    // log
    // plot: the SVG's file ("-" stdout), view, size, FILE on the NC, rapid rate (mm/min)
    std::optional<std::string> output;
    std::optional<std::string> view;
    std::optional<std::pair<int, int>> size;
    bool remote = false;
    std::optional<double> rapidRate;
    std::optional<std::string> since;
    std::optional<std::string> nc;
    bool help = false;
    bool version = false;

    std::string command;
    std::vector<std::string> args;

    std::uint16_t Port() const { return port.value_or(502); }
    std::uint8_t Id() const { return id.value_or(1); }
    int BaudIndex() const { return baudIndex.value_or(16); }
};

// Parses everything after the program name; on a fault, `error` says what and nothing else
// counts.
bool ParseOptions(const std::vector<std::string>& argv, Options& out, std::string& error);

// Speeds by the names the window lists ("134.5" for 134 too); -1 for none.
int BaudIndexOf(const std::string& text);

std::string UsageText();
std::string VersionText();

// Commands that need no NC.
bool IsOfflineCommand(const std::string& command);
// The command needs no NC: machines, log, and plot of a local file.
bool IsOffline(const Options& options);

}  // namespace ncferry::cli
