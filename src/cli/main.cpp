// ncferry: the window's file operations on an NC, for scripts and shop-floor automation.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/exit_status.h"
#include "cli/options.h"

int main(int argc, char** argv) {
    using namespace ncferry::cli;
    // A closed pipe on stdout is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        Complain(error);
        std::fputs("Try 'ncferry --help'.\n", stderr);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }

    Connection connection;
    if (const int status = connection.Open(options); status != kExitOk) return status;

    int status = kExitUsage;
    if (options.command == "ls")
        status = RunList(connection, options);
    else if (options.command == "get")
        status = RunGet(connection, options);
    else if (options.command == "put")
        status = RunPut(connection, options);
    else if (options.command == "rm")
        status = RunRemove(connection, options);
    else if (options.command == "mkdir")
        status = RunMakeDir(connection, options);
    else if (options.command == "rmdir")
        status = RunRemoveDir(connection, options);
    else if (options.command == "search")
        status = RunSearch(connection, options);
    else if (options.command == "dnc")
        status = RunDnc(connection, options);
    else if (options.command == "state")
        status = RunState(connection, options);

    if (std::fflush(stdout) != 0 && status == kExitOk) {
        Complain("stdout: cannot be written");
        return kExitLocalFile;
    }
    return status;
}
