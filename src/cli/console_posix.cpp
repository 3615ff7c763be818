#include "cli/console.h"

#include <csignal>

namespace ncferry::cli {

std::vector<std::string> PrepareConsole(int argc, char** argv) {
    // A closed pipe on stdout shows as EPIPE, so the tool can break a transfer off properly.
    std::signal(SIGPIPE, SIG_IGN);
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace ncferry::cli
