// dnc: a part program streamed block by block while the NC machines.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/local_files.h"
#include "cli/messages.h"
#include "cli/report.h"
#include "cli/stdin_spool.h"
#include "cli/terminal.h"
#include "cli/transfer_record.h"
#include "dnc/alarm_command.h"
#include "dnc/dnc_stream.h"
#include "dnc/restart.h"
#include "dnc/stall_watch.h"

namespace ncferry::cli {

namespace {

// The line of `path` that byte `offset` falls in, counting from 1.
std::int64_t LineAt(const std::string& path, std::int64_t offset) {
    LocalReader file(path);
    if (!file.Ok()) return 0;
    std::array<char, 65536> buffer;
    std::int64_t line = 1;
    std::int64_t at = 0;
    while (at < offset) {
        const std::int64_t n = file.Read(buffer.data(),
                                         static_cast<std::size_t>(std::min<std::int64_t>(
                                             offset - at, static_cast<std::int64_t>(buffer.size()))));
        if (n <= 0) break;
        line += std::count(buffer.data(), buffer.data() + n, '\n');
        at += n;
    }
    return line;
}

// Where the run got to, in the lines of the file the operator knows.
struct Reach {
    std::int64_t bytes = 0;
    std::int64_t line = 0;
};

// How far a run got, so an operator knows where to pick up.
std::string HowFar(const std::string& shown, const dnc::DncOutcome& out, const Reach& reach) {
    const std::int64_t blocks =
        (out.bytesTaken + fileservice::kBlockDataSize - 1) / fileservice::kBlockDataSize;
    return "the NC took " + std::to_string(blocks) + " blocks, " +
           std::to_string(out.bytesTaken) + " bytes: up to line " + std::to_string(reach.line) +
           " of " + shown + " (ncferry dnc --from-line " + std::to_string(reach.line) +
           " restarts there)";
}

void PrintJson(const Options& options, const std::string& shown, const dnc::DncOutcome& out,
               const Reach& reach, int status) {
    if (!options.json) return;
    std::string text = "{\"file\": " + JsonString(shown) +
                       ", \"bytes\": " + std::to_string(out.bytesTaken) +
                       ", \"line\": " + std::to_string(reach.line) +
                       ", \"aborted\": " + (out.aborted ? "true" : "false");
    if (options.fromLine > 1) text += ", \"restartLine\": " + std::to_string(options.fromLine);
    if (status != kExitOk && !Report().Failures().empty()) {
        const Failure& f = Report().Failures().back();
        text += ", \"error\": {\"message\": " + JsonString(f.message);
        if (f.code) {
            text += ", \"code\": " + std::to_string(*f.code) +
                    ", \"status\": " + JsonString(protocol::ResultText(*f.code)) +
                    ", \"cause\": " + JsonString(EnglishCause(*f.code));
        }
        text += "}";
    }
    Print(text + ", \"exit\": " + std::to_string(status) + "}\n");
    Report().MarkJsonPrinted();
}

int Ending(const SignalWatch& signals, const std::string& shown, const dnc::DncOutcome& out,
           const Reach& reach) {
    switch (out.end) {
        case dnc::DncEnd::Completed:
            if (out.aborted) {
                Complain("stopped: the run was broken off with the abort block; " +
                         HowFar(shown, out, reach));
                return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
            }
            if (signals.Requested()) {
                Note("the stop came after the last block: the whole program was sent");
            }
            return kExitOk;
        case dnc::DncEnd::ExchangeFailed:
            if (signals.Requested()) {
                Report().Complain(std::string("stopped: ") +
                                      (out.aborted ? "the NC did not take the abort block: "
                                                   : "the NC did not answer: ") +
                                      NcFailureText(shown, out.code) + "; " +
                                      HowFar(shown, out, reach),
                                  shown, out.code);
                return signals.ExitStatus();
            }
            Report().Complain(NcFailureText(shown, out.code) + "; " + HowFar(shown, out, reach),
                              shown, out.code);
            return ExitForResult(out.code);
        case dnc::DncEnd::Abnormal: {
            char english[96];
            std::snprintf(english, sizeof english, kAbnormalEnglish, out.abnormalCode);
            Complain(dnc::AbnormalText(out.abnormalCode) + " " + english + "; " +
                     HowFar(shown, out, reach));
            return kExitNcFailed;
        }
        case dnc::DncEnd::StoppedRefused:
            Complain(std::string(dnc::kDncStoppedText) + " " + kDncStoppedEnglish + "; " +
                     HowFar(shown, out, reach));
            return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
        case dnc::DncEnd::Abandoned:
            Complain("the run was given up; " + HowFar(shown, out, reach));
            return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
        case dnc::DncEnd::ReadError:
            Complain(shown + ": " + std::string(dnc::ReadErrorText(out)) +
                     "; the NC was sent the abort block");
            return kExitLocalFile;
        case dnc::DncEnd::TooLarge:
            Complain(shown + ": " + std::string(dnc::kFileTooLargeText));
            return kExitLocalFile;
    }
    return kExitNcFailed;
}

// A restart needs the whole program in hand; programs that large are not restarted here.
constexpr std::size_t kMaxRestartProgram = std::size_t(1) << 30;

bool ReadWhole(const std::string& path, std::string& out, std::string& error) {
    LocalReader file(path);
    if (!file.Ok()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::array<char, 65536> buffer;
    for (;;) {
        const std::int64_t n = file.Read(buffer.data(), buffer.size());
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > kMaxRestartProgram) {
            error = path + ": larger than the 1 GiB a restart reads";
            return false;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int RunDnc(Connection& connection, const Options& options, SignalWatch& signals) {
    const std::string& shown = options.args[0];
    std::string path = shown;
    TransferRecorder recorder(options, connection);
    const RecordStart recordStart = recorder.Begin();
    StdinSpool spool(signals);
    if (shown == "-") {
        std::string error;
        if (!spool.Take(error)) {
            Complain(error);
            return signals.Requested() ? signals.ExitStatus() : kExitLocalFile;
        }
        path = spool.Path();
    }

    // A restart streams a file of its own: the preamble, then the program from its line on.
    std::string program;
    dnc::RestartPlan plan;
    std::size_t prefix = 0;
    std::string restartPath;
    const bool restart = options.fromLine > 1;
    if (restart) {
        std::string error;
        if (!ReadWhole(path, program, error)) {
            Complain(error);
            return kExitLocalFile;
        }
        plan = dnc::PlanRestart(program, options.fromLine, {options.safeZ, options.plungeFeed});
        if (!plan.ok) {
            std::string text = shown + ": no restart at line " + std::to_string(options.fromLine) +
                               ": " + plan.refusal;
            if (plan.proposedLine) {
                text += "; the nearest line that can be restarted is " +
                        std::to_string(*plan.proposedLine) + " (--from-line " +
                        std::to_string(*plan.proposedLine) + ")";
            }
            Complain(text);
            return kExitUsage;
        }
        const std::string stream = dnc::RestartStream(program, plan);
        prefix = stream.size() - (program.size() - plan.startOffset);
        Report().Note("restart at line " + std::to_string(options.fromLine) + " of " + shown +
                      "; this goes first:");
        WriteAllOrGiveUp(kStderrFd, std::string_view(stream.data(), prefix));
        if (!options.yes) {
            if (!IsTerminal(kStdinFd) || shown == "-" ||
                !ConfirmOnTerminal("Send the restart to the NC? [y/N] ")) {
                Complain("restart not sent: confirm the preamble above (or give --yes)");
                return kExitUsage;
            }
        }
        restartPath = TemporaryPath("ncferry-restart-XXXXXX");
        const int fd = signals.MakeTemporary(restartPath);
        bool written = fd >= 0 && WriteLocal(fd, stream);
        if (fd >= 0 && !CloseLocal(fd)) written = false;
        if (!written) {
            Complain("restart: no temporary file for the stream: " + std::string(std::strerror(errno)));
            if (fd >= 0) {
                RemoveLocalFile(restartPath);
                signals.ForgetTemporary(restartPath);
            }
            return kExitLocalFile;
        }
    }
    struct RemoveRestart {
        SignalWatch& signals;
        const std::string& path;
        ~RemoveRestart() {
            if (path.empty()) return;
            RemoveLocalFile(path);
            signals.ForgetTemporary(path);
        }
    } removeRestart{signals, restartPath};

    dnc::PartProgramFile file;
    if (!file.Open(restart ? restartPath : path)) {
        Report().Complain(shown + ": cannot be opened as a file", shown);
        return kExitLocalFile;
    }
    // A run waits on the NC as long as it machines: each block may be offered many times. A
    // stop gives the exchange under way the normal retries at once, as the window's stop
    // button does, and the run goes on with the abort block.
    protocol::TransactionEngine& engine = connection.Service().Engine();
    const std::int32_t stopRetries = StopRetries(connection, options);
    signals.OnFirst([&engine, &signals, stopRetries] {
        engine.SetRetryCount(stopRetries);
        Note("stopping: the abort block goes out next (" + signals.StopHint() + ")");
    });
    engine.SetLinkSettings(connection.DeviceId(), engine.TimeoutMs(), dnc::kDncRetries);
    if (signals.Requested()) engine.SetRetryCount(stopRetries);

    // Where a byte of the stream lies in the operator's file.
    std::int64_t taken = 0;
    const auto reachOf = [&](std::int64_t bytes) {
        Reach r{bytes, 0};
        if (!restart) {
            r.line = LineAt(path, bytes);
        } else if (static_cast<std::size_t>(bytes) <= prefix) {
            r.line = options.fromLine;
        } else {
            r.line = dnc::LineAtOffset(program, plan.startOffset + (static_cast<std::size_t>(bytes) - prefix));
        }
        return r;
    };

    // The alarm: a line on stderr, a log record and the user's command, raised and cleared.
    const auto alarm = [&](dnc::Stall kind, bool raised) {
        const Reach reach = reachOf(taken);
        const std::string what = std::string(dnc::StallText(kind));
        const std::string text =
            raised ? "alarm: " + what + " (" +
                         std::to_string((kind == dnc::Stall::Silent ? options.stallAfterMs
                                                                    : options.idleAfterMs) /
                                        1000) +
                         " s), at line " + std::to_string(reach.line) + " of " + shown
                   : "alarm cleared: blocks flow again (" + what + ")";
        Report().Note(text);
        RecordOutcome record{raised ? "dnc-alarm" : "dnc-alarm-cleared", {}, shown,
                             static_cast<std::uint64_t>(taken), {}, 0};
        record.text = what;
        record.lineReached = reach.line;
        recorder.Write(recorder.Begin(), record);
        if (options.onStall) {
            const dnc::AlarmFacts facts{kind, raised, connection.Address(), connection.Port(),
                                        connection.DeviceId(), connection.MachineName(), shown,
                                        reach.line, taken};
            std::string error;
            if (!dnc::StartAlarmCommand(*options.onStall, dnc::AlarmEnvironment(facts), error))
                Note("--on-stall: the command could not be started: " + error);
        }
    };
    dnc::StallWatch stall({options.stallAfterMs, options.idleAfterMs}, alarm, [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    });
    connection.Stats().SetNext(&stall);

    ProgressBar bar(kStderrFd, BaseName(shown), !options.quiet);
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    dnc::DncHooks hooks;
    hooks.stopRequested = [&signals] { return signals.Requested(); };
    hooks.progressStart = [&](std::int64_t max) {
        total = static_cast<std::uint64_t>(max);
        bar.Start(total);
        stall.Start();
    };
    hooks.progressStep = [&] {
        done = std::min<std::uint64_t>(done + fileservice::kBlockDataSize, total);
        taken = static_cast<std::int64_t>(done);
        bar.Update(done);
    };
    hooks.afterTaken = [&] { stall.BlockTaken(); };
    hooks.progressFull = [&] { bar.Update(total); };
    dnc::NCStateRecord state;
    const dnc::DncOutcome out =
        dnc::StreamDnc(connection.Service(), state, connection.DeviceId(), file, hooks, {});
    connection.Stats().SetNext(nullptr);
    bar.Finish();
    const Reach reach = reachOf(out.bytesTaken);
    const std::size_t failuresBefore = Report().Failures().size();
    const int status = Ending(signals, shown, out, reach);
    PrintJson(options, shown, out, reach, status);

    RecordOutcome record{restart ? "dnc-restart" : "dnc", {}, shown,
                         static_cast<std::uint64_t>(out.bytesTaken), {}, status};
    if (status != kExitOk && Report().Failures().size() > failuresBefore) {
        record.code = Report().Failures().back().code;
        record.text = Report().Failures().back().message;
    } else if (out.end == dnc::DncEnd::ExchangeFailed) {
        record.code = out.code;
    }
    record.lineReached = reach.line;
    record.restartLine = restart ? options.fromLine : 0;
    recorder.Write(recordStart, record);
    return status;
}

}  // namespace ncferry::cli
