// dnc: a part program streamed block by block while the NC machines.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/local_files.h"
#include "cli/messages.h"
#include "cli/progress_bar.h"
#include "cli/report.h"
#include "cli/stdin_spool.h"
#include "cli/terminal.h"
#include "cli/transfer_record.h"
#include "dnc/dnc_run.h"
#include "dnc/restart_dialogue.h"

namespace ncferry::cli {

namespace {

// How far a run got, so an operator knows where to pick up.
std::string HowFar(const std::string& shown, const dnc::DncEnding& e) {
    // Rounds up, so a last block that is only partly filled counts as a whole one: no bytes give 0
    // blocks, one byte gives 1, and one byte more than a full block gives 2.
    const std::int64_t blocks =
        (e.out.bytesTaken + fileservice::kBlockDataSize - 1) / fileservice::kBlockDataSize;
    return "the NC took " + std::to_string(blocks) + " blocks, " +
           std::to_string(e.out.bytesTaken) + " bytes: up to line " + std::to_string(e.line) +
           " of " + shown + " (ncferry dnc --from-line " + std::to_string(e.line) +
           " restarts there)";
}

// Call it after Ending(): the "error" entry is the last failure in Report(), which is this run's
// only once Ending() has complained.
void PrintJson(const Options& options, const std::string& shown, const dnc::DncEnding& e,
               int status) {
    if (!options.json) return;
    json::Json doc;
    doc["file"] = shown;
    doc["bytes"] = e.out.bytesTaken;
    doc["line"] = e.line;
    doc["aborted"] = e.out.aborted;
    if (options.fromLine > 1) doc["restartLine"] = options.fromLine;
    if (status != kExitOk && !Report().Failures().empty()) {
        doc["error"] = FailureJson(Report().Failures().back());
    }
    doc["exit"] = status;
    Report().PrintJson(std::move(doc));
}

// What the tool says of a run's ending, and its exit status.
int Ending(const SignalWatch& signals, const std::string& shown, const dnc::DncEnding& e) {
    // Used only by the last return below, for an ending with neither a local failure nor a result
    // code: the signal's status when a stop was asked for, else a plain NC failure.
    const int stopped = signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
    if (e.ok) {
        // A stop that came too late to cut anything off is no failure: the status stays 0, not 128
        // + the signal.
        if (signals.Requested())
            Note("the stop came after the last block: the whole program was sent");
        return kExitOk;
    }
    if (e.localFile) {
        Complain(shown + ": " + e.text +
                 (e.out.end == dnc::DncEnd::ReadError ? "; the NC was sent the abort block" : ""));
        return kExitLocalFile;
    }
    // With a result code the exchange itself failed. During a stop the signal's status wins over
    // the code's, so a script sees the interruption; otherwise ExitForResult() tells a silent NC
    // (4) from a refusal (1).
    if (e.code) {
        std::string text = NcFailureText(shown, *e.code) + "; " + HowFar(shown, e);
        if (e.stopped) {
            text = std::string("stopped: ") +
                   (e.out.aborted ? "the NC did not take the abort block: "
                                  : "the NC did not answer: ") +
                   text;
        }
        // The code goes along with the text because ToolRunView::Ended() copies both from this
        // failure into the transfer record.
        Report().Complain(text, shown, *e.code);
        return e.stopped ? signals.ExitStatus() : ExitForResult(*e.code);
    }
    // A Chinese text of the NC's gets its English.
    std::string english;
    if (e.abnormal) {
        char text[96];
        std::snprintf(text, sizeof text, kAbnormalEnglish, e.out.abnormalCode);
        english = std::string(" ") + text;
    } else if (e.out.end == dnc::DncEnd::StoppedRefused) {
        english = std::string(" ") + kDncStoppedEnglish;
    }
    Complain(e.text + english + "; " + HowFar(shown, e));
    // An abnormal ending is the NC's own doing, so it keeps kExitNcFailed even when a signal has
    // arrived as well.
    return e.abnormal ? kExitNcFailed : stopped;
}

// The restart asked of the tool: the line and the feeds come from the options, the preamble is
// confirmed on the terminal (or by --yes).
class ToolRestartAsk final : public dnc::RestartAsk {
  public:
    // Keeps references only: the options, the shown name and the signals must outlive this object.
    ToolRestartAsk(const Options& options, const std::string& shown, const SignalWatch& signals)
        : options_(options), shown_(shown), signals_(signals) {}

    // True on the first call and false on each later one, since exchange() hands back the old
    // value of asked_. The answers were given to AskRestart() up front, so there is nothing new to
    // offer after a line has been turned down.
    bool AskLine(dnc::RestartAnswer&) override { return !std::exchange(asked_, true); }
    Reply AskSafeZ(std::int64_t, const dnc::RestartPlan&, std::string&) override {
        return Reply::Unasked;
    }
    // Always false: the tool cannot ask for a better line, so it says what is wrong and leaves the
    // next try to a new command.
    bool Problem(dnc::RestartProblem problem, const std::string& what, std::int64_t line,
                 const dnc::RestartPlan& plan) override {
        if (problem == dnc::RestartProblem::Unreadable) {
            Complain(what);
            return false;
        }
        std::string text = shown_ + ": no restart at line " + std::to_string(line) + ": " + what;
        // The reason names the nearest line already; the option restarts there.
        if (plan.proposedLine) {
            text +=
                " Give --from-line " + std::to_string(*plan.proposedLine) + " to restart there.";
        }
        Complain(text);
        return false;
    }
    // The first `prefix` bytes of the stream are the preamble; they are shown even with --yes, so
    // the operator's screen has what goes to the NC ahead of the program.
    bool Confirm(std::int64_t line, const dnc::RestartPlan&, std::string_view stream,
                 std::size_t prefix) override {
        Report().Note("restart at line " + std::to_string(line) + " of " + shown_ +
                      "; this goes first:");
        WriteAllOrGiveUp(kStderrFd, stream.substr(0, prefix));
        if (options_.yes) return true;
        // With "-" standard input was the program and has been read already, so no answer can come
        // from it; such a restart needs --yes.
        if (!IsTerminal(kStdinFd) || shown_ == "-" ||
            !ConfirmOnTerminal("Send the restart to the NC? [y/N] ",
                               [this] { return signals_.Requested(); })) {
            // A Ctrl-C at the question also ends up here, and RunDnc() then returns the signal's
            // status instead of kExitUsage.
            Complain(signals_.Requested()
                         ? "restart not sent: stopped"
                         : "restart not sent: confirm the preamble above (or give --yes)");
            return false;
        }
        return true;
    }

  private:
    const Options& options_;
    const std::string& shown_;
    const SignalWatch& signals_;
    bool asked_ = false;
};

// Seventeen significant digits are enough for any double to be read back as the same value, at the
// price of texts such as 0.10000000000000001 for 0.1. An option that was not given becomes an
// empty text.
std::string NumberText(const std::optional<double>& value) {
    if (!value) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *value);
    return text;
}

// What the tool shows of a run: the progress bar, the alarms on stderr, and at the end what
// became of it.
class ToolRunView final : public dnc::DncRunView {
  public:
    ToolRunView(const Options& options, SignalWatch& signals, TransferRecorder& recorder,
                const std::string& shown)
        : options_(options),
          signals_(signals),
          recorder_(recorder),
          shown_(shown),
          bar_(kStderrFd, fileservice::LocalBaseName(shown), !options.quiet) {}

    int Status() const { return status_; }

    bool StopRequested() override { return signals_.Requested(); }
    void Streaming(std::int64_t totalSize) override {
        total_ = static_cast<std::uint64_t>(totalSize);
        bar_.Start(total_);
    }
    void Taken() override {
        // Each call adds a full block, though the last may hold less. A program one byte longer
        // than a block would reach two blocks on the second call; min() holds it at the total.
        done_ = std::min<std::uint64_t>(done_ + fileservice::kBlockDataSize, total_);
        bar_.Update(done_);
    }
    void Full() override { bar_.Update(total_); }
    void Alarm(dnc::Stall kind, bool raised, std::int64_t line, std::int64_t afterMs) override {
        // Whole seconds, the rest cut off: 90500 ms shows as 90 s.
        const std::string what(dnc::StallText(kind));
        Report().Note(raised ? "alarm: " + what + " (" + std::to_string(afterMs / 1000) +
                                   " s), at line " + std::to_string(line) + " of " + shown_
                             : "alarm cleared: blocks flow again (" + what + ")");
    }
    void AlarmCommandFailed(const std::string& error) override {
        Note("--on-stall: the command could not be started: " + error);
    }
    // Fixes the exit status and fills in the record. A file that could not be opened returns false
    // with the record untouched.
    bool Ended(const dnc::DncEnding& e, dnc::DncRecord& record) override {
        bar_.Finish();
        if (!e.opened) {
            Report().Complain(shown_ + ": cannot be opened as a file", shown_);
            status_ = kExitLocalFile;
            return false;
        }
        // Failures may be listed from before this ending; only when the list has grown does its
        // last entry belong to this run and go into the record.
        const std::size_t failuresBefore = Report().Failures().size();
        // Ending() comes before PrintJson(), which reads the failure it reports.
        status_ = Ending(signals_, shown_, e);
        PrintJson(options_, shown_, e, status_);
        record.exit = status_;
        record.ok = status_ == kExitOk;
        record.text.clear();
        if (status_ != kExitOk && Report().Failures().size() > failuresBefore) {
            record.code = Report().Failures().back().code;
            record.text = Report().Failures().back().message;
        }
        return true;
    }
    void Record(const RecordStart& start, const dnc::DncRecord& record) override {
        recorder_.Write(start, record);
    }

  private:
    const Options& options_;
    SignalWatch& signals_;
    TransferRecorder& recorder_;
    const std::string& shown_;
    ProgressBar bar_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    // Changed only in Ended(); RunDnc() returns it once the run is over.
    int status_ = kExitOk;
};

}  // namespace

// Settles which file to stream (the program itself, a spooled copy of stdin, or a restart stream
// built from either), sets the engine's retries, and lets DncRun do the work, reporting back
// through the view. The returns before that point are for failures and refusals found while no
// block has been offered yet.
int RunDnc(Connection& connection, const Options& options, SignalWatch& signals) {
    const std::string& shown = options.args[0];
    TransferRecorder recorder(options, connection);
    const RecordStart recordStart = recorder.Begin();
    dnc::DncJob job;
    job.shownName = shown;
    job.streamPath = shown;
    // Declared at this level so that it lasts as long as the run, which may read the spooled file
    // through job.streamPath.
    StdinSpool spool(signals);
    if (shown == "-") {
        std::string error;
        if (!spool.Take(error)) {
            Complain(error);
            return signals.Requested() ? signals.ExitStatus() : kExitLocalFile;
        }
        job.streamPath = spool.Path();
    }

    // A restart streams a file of its own: the preamble, then the program from its line on.
    std::string restartPath;
    if (options.fromLine > 1) {
        ToolRestartAsk ask(options, shown, signals);
        const dnc::RestartChoice restart =
            dnc::AskRestart(job.streamPath,
                            {std::to_string(options.fromLine), NumberText(options.plungeFeed),
                             NumberText(options.safeZ)},
                            ask);
        switch (restart.end) {
            case dnc::RestartChoice::End::Confirmed:
                break;
            case dnc::RestartChoice::End::Unreadable:
                return kExitLocalFile;
            // The restart was turned down or not confirmed: a usage error, unless a signal was the
            // reason.
            default:
                return signals.Requested() ? signals.ExitStatus() : kExitUsage;
        }
        restartPath = TemporaryPath("ncferry-restart-XXXXXX");
        UniqueFd fd(signals.MakeTemporary(restartPath));
        const bool made = fd.Valid();
        bool written = made && WriteLocal(fd.Get(), restart.stream);
        // A write error may only show at close, so a failed close counts as a failed write.
        if (made && !fd.Close()) written = false;
        if (!written) {
            Complain("restart: no temporary file for the stream: " + std::string(std::strerror(errno)));
            if (made) {
                // Done by hand, because the removeRestart guard is declared further down and does
                // not cover this return.
                RemoveLocalFile(restartPath);
                signals.ForgetTemporary(restartPath);
            }
            return kExitLocalFile;
        }
        // The order matters: programPath must take the program's path before streamPath is pointed
        // at the restart file.
        job.programPath = job.streamPath;
        job.streamPath = restartPath;
        job.restartLine = restart.line;
        job.prefix = restart.prefix;
        job.startOffset = restart.plan.startOffset;
    }
    struct RemoveRestart {
        SignalWatch& signals;
        const std::string& path;
        // Runs on leaving RunDnc(), after the run and the view declared below it are gone. The
        // file is removed before it is forgotten, so a second signal in between still finds it in
        // the list to clean up. An empty path means no restart file was made.
        ~RemoveRestart() {
            if (path.empty()) return;
            RemoveLocalFile(path);
            signals.ForgetTemporary(path);
        }
    } removeRestart{signals, restartPath};

    // A run waits on the NC as long as it machines: each block may be offered many times. A
    // stop gives the exchange under way the normal retries at once, as the window's stop
    // button does, and the run goes on with the abort block.
    protocol::TransactionEngine& engine = connection.Service().Engine();
    const std::int32_t stopRetries = StopRetries(connection, options);
    // Deliver() runs this before it marks the signal as seen, so the retry count is already
    // lowered when StopRequested() first turns true.
    signals.OnFirst([&engine, &signals, stopRetries] {
        engine.SetRetryCount(stopRetries);
        Note("stopping: the abort block goes out next (" + signals.StopHint() + ")");
    });
    engine.SetLinkSettings(connection.DeviceId(), engine.TimeoutMs(), dnc::kDncRetries);
    // A signal before OnFirst() found no action to run, and one just after it had its retry count
    // overwritten by SetLinkSettings(); a stop seen by now therefore gets the count again.
    if (signals.Requested()) engine.SetRetryCount(stopRetries);

    dnc::DncRunSettings settings;
    settings.stall = {options.stallAfterMs, options.idleAfterMs};
    settings.onStall = options.onStall.value_or("");
    settings.nc.nc = connection.Address();
    settings.nc.port = connection.Port();
    settings.nc.deviceId = connection.DeviceId();
    settings.nc.machine = connection.MachineName();
    ToolRunView view(options, signals, recorder, shown);
    dnc::NCStateRecord state;
    dnc::DncRun run(connection.Service(), state, connection.DeviceId(), connection.Stats(),
                    settings, job, view);
    run.Run(recordStart);
    return view.Status();
}

}  // namespace ncferry::cli
