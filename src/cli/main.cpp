// ncferry: the window's file operations on an NC, for scripts and shop-floor automation.
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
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
    // Before any other thread, so that every thread the tool makes leaves the signals to it;
    // after the connection, so that it goes first and no signal acts on a connection gone.
    SignalWatch signals;
    if (const int status = connection.Open(options, [&signals] { return signals.Requested(); });
        status != kExitOk) {
        return signals.Requested() ? signals.ExitStatus() : status;
    }
    // By default a stop ends the exchange under way at its next failed attempt.
    signals.OnFirst([&connection] { connection.Service().Engine().SetRetryCount(0); });

    using Command = int (*)(Connection&, const Options&, SignalWatch&);
    static constexpr std::pair<const char*, Command> kCommands[] = {
        {"ls", RunList},         {"get", RunGet},       {"put", RunPut},
        {"rm", RunRemove},       {"mkdir", RunMakeDir}, {"rmdir", RunRemoveDir},
        {"search", RunSearch},   {"dnc", RunDnc},       {"state", RunState},
    };
    int status = kExitUsage;
    for (const auto& [name, run] : kCommands) {
        if (options.command == name) status = run(connection, options, signals);
    }

    if (std::fflush(stdout) != 0 && status == kExitOk) {
        Complain("stdout: cannot be written");
        return kExitLocalFile;
    }
    return status;
}
