// ncferry: the window's file operations on an NC, for scripts and shop-floor automation.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/report.h"

namespace {

using namespace ncferry::cli;

int RunCommand(const Options& options) {
    if (options.command == "machines") return RunMachines(options);
    if (options.command == "log") return RunLog(options);
    if (options.command == "plot" && !options.remote) {
        SignalWatch signals;
        const int status = RunPlotLocal(options, signals);
        return signals.Requested() ? signals.ExitStatus() : status;
    }

    Connection connection;
    // Before any other thread, so that every thread the tool makes leaves the signals to it;
    // after the connection, so that it goes first and no signal acts on a connection gone.
    SignalWatch signals;
    if (const int status = connection.Open(options, [&signals] { return signals.Requested(); });
        status != kExitOk) {
        return signals.Requested() ? signals.ExitStatus() : status;
    }
    if (options.verbose) {
        connection.Stats().SetLog([](std::string_view line) { Report().Verbose(std::string(line)); });
    }
    // By default a stop ends the exchange under way at its next failed attempt.
    signals.OnFirst([&connection] { connection.Service().Engine().SetRetryCount(0); });

    using Command = int (*)(Connection&, const Options&, SignalWatch&);
    static constexpr std::pair<const char*, Command> kCommands[] = {
        {"ls", RunList},         {"get", RunGet},       {"put", RunPut},
        {"rm", RunRemove},       {"mkdir", RunMakeDir}, {"rmdir", RunRemoveDir},
        {"search", RunSearch},   {"dnc", RunDnc},       {"state", RunState},
        {"plot", RunPlot},
    };
    int status = kExitUsage;
    for (const auto& [name, run] : kCommands) {
        if (options.command == name) status = run(connection, options, signals);
    }
    if (options.verbose) Report().Verbose(connection.Stats().Summary());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = PrepareConsole(argc, argv);
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        Reporter report({std::find(args.begin(), args.end(), "--json") != args.end(), false, false});
        Complain(error);
        std::fputs("Try 'ncferry --help'.\n", stderr);
        report.FinishJson(kExitUsage);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return kExitOk;
    }

    Reporter report({options.json, options.quiet, options.verbose});
    int status = RunCommand(options);
    report.FinishJson(status);
    if (std::fflush(stdout) != 0) {
        // The reader went away (head): end quietly with the shell's status for it.
        if (errno == EPIPE) return status == kExitOk ? kExitBrokenPipe : status;
        if (status == kExitOk) {
            Complain("stdout: cannot be written");
            return kExitLocalFile;
        }
    }
    return status;
}
