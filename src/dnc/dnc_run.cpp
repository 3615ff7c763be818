/*
 * Streams one part program to an NC and reports to the driver's view as it goes. Run opens the
 * file, Stream ties the view and the stall watch to StreamDnc through hooks, and ReadEnding turns
 * the outcome into flags and text. During the stream the position comes from counted blocks, which
 * LineAt maps to a line of the operator's program; the ending uses the outcome's own byte count.
 * The counters are not reset, so an object serves one Run.
 */
#include "dnc/dnc_run.h"

#include <algorithm>

#include "fileservice/transfer.h"

namespace ncferry::dnc {

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock, so that setting the system's time neither raises nor delays a stall alarm.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

}  // namespace

DncEnding ReadEnding(const DncOutcome& out, bool stopRequested) {
    DncEnding e;
    e.out = out;
    switch (out.end) {
        case DncEnd::Completed:
            // A completed stream may still have ended with the abort block: it is then restartable
            // and not ok, and counts as stopped only if the operator asked for it.
            e.ok = !out.aborted;
            e.restartable = out.aborted;
            e.stopped = out.aborted && stopRequested;
            if (out.aborted) e.text = "stopped: the run was broken off with the abort block";
            break;
        case DncEnd::ExchangeFailed:
            e.restartable = true;
            e.stopped = stopRequested;
            // The text stays empty because the code says what failed.
            e.code = out.code;
            break;
        case DncEnd::Abnormal:
            e.restartable = true;
            e.abnormal = true;
            e.text = AbnormalText(out.abnormalCode);
            break;
        case DncEnd::StoppedRefused:
            e.text = kDncStoppedText;
            break;
        case DncEnd::Abandoned:
            e.restartable = true;
            e.text = "the run was given up while the NC did not take the abort block";
            break;
        case DncEnd::ReadError:
            e.localFile = true;
            e.text = ReadErrorText(out);
            break;
        case DncEnd::TooLarge:
            e.localFile = true;
            e.text = kFileTooLargeText;
            break;
    }
    return e;
}

DncRun::DncRun(fileservice::FileService& service, NCStateRecord& state, std::uint8_t deviceId,
               protocol::LinkStats& stats, const DncRunSettings& settings, const DncJob& job,
               DncRunView& view)
    : service_(service),
      state_(state),
      deviceId_(deviceId),
      stats_(stats),
      settings_(settings),
      job_(job),
      view_(view) {
    // For a restart this is the original program and not the spool, so lines are counted in the
    // operator's file.
    lines_.Open(job_.Program());
}

std::int64_t DncRun::BytesTaken() const {
    // Each block counts as a full one, so a short last block would overshoot. With blocks of 100
    // bytes and a total of 250, three blocks give 250 and not 300.
    return std::min<std::int64_t>(blocks_ * fileservice::kBlockDataSize, totalSize_);
}

std::int64_t DncRun::LineAt(std::int64_t bytes) {
    if (!job_.Restart()) return lines_.LineAt(bytes);
    // A restart's preamble stands for its line.
    const auto b = static_cast<std::size_t>(bytes);
    if (b <= job_.prefix) return job_.restartLine;
    // With a prefix of 40 and a startOffset of 1000, stream byte 40 still gives restartLine, while
    // byte 50 is looked up as program byte 1010.
    return lines_.LineAt(static_cast<std::int64_t>(job_.startOffset + b - job_.prefix));
}

std::int64_t DncRun::ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

// The flag changes before the view is called, so Alarmed() already gives the new state there.
void DncRun::AlarmChanged(Stall kind, bool raised) {
    (kind == Stall::Silent ? silent_ : notTaking_) = raised;
    const std::int64_t line = Line();
    view_.Alarm(
        kind, raised, line,
        kind == Stall::Silent ? settings_.stall.silentAfterMs : settings_.stall.idleAfterMs);
    DncRecord r;
    r.operation = raised ? "dnc-alarm" : "dnc-alarm-cleared";
    r.localPath = job_.Shown();
    r.bytes = static_cast<std::uint64_t>(BytesTaken());
    r.text = std::string(StallText(kind));
    r.ok = !raised;
    r.exit = 0;
    r.lineReached = line;
    view_.Record(translog::BeginRecord(stats_), r);
    if (settings_.onStall.empty()) return;
    AlarmFacts facts = settings_.nc;
    facts.kind = kind;
    facts.raised = raised;
    facts.file = job_.Shown();
    facts.line = line;
    facts.bytes = BytesTaken();
    std::string error;
    // A command that cannot start is reported to the view and nothing more; the stream goes on.
    if (!StartAlarmCommand(settings_.onStall, AlarmEnvironment(facts), error))
        view_.AlarmCommandFailed(error);
}

DncOutcome DncRun::Stream(PartProgramFile& file, const DncOptions& options) {
    StallWatch stall(
        settings_.stall, [this](Stall kind, bool raised) { AlarmChanged(kind, raised); }, SteadyMs);
    // stats_ outlives this call but the watch does not, so the pointer must be cleared on return.
    // Unwatch is declared after the watch and is therefore destroyed before it.
    stats_.SetNext(&stall);
    // The watch goes with the stream, however it ends.
    struct Unwatch {
        protocol::LinkStats& stats;
        ~Unwatch() { stats.SetNext(nullptr); }
    } unwatch{stats_};
    DncHooks hooks;
    hooks.stopRequested = [this] { return view_.StopRequested(); };
    hooks.abandonRequested = [this] { return view_.AbandonRequested(); };
    hooks.echo = [this](std::string_view text) { view_.Echo(text); };
    hooks.progressStart = [this](std::int64_t max) {
        // Until this is set, BytesTaken is held at 0 by its cap.
        totalSize_ = max;
        view_.Streaming(max);
    };
    hooks.progressStep = [this] {
        // Counted first, so that the view sees a position that includes this block.
        ++blocks_;
        view_.Taken();
    };
    hooks.afterTaken = [&stall] { stall.BlockTaken(); };
    hooks.beforeAttempt = [this] { view_.BeforeAttempt(); };
    hooks.progressFull = [this] { view_.Full(); };
    hooks.stoppedWhileRefused = [this] { view_.StoppedWhileRefused(); };
    // The clocks run from the first request: an NC silent from the start is as much an alarm
    // as one that falls silent later.
    stall.Start();
    return StreamDnc(service_, state_, deviceId_, file, hooks, options);
}

DncEnding DncRun::Run(const translog::RecordStart& start, const DncOptions& options) {
    // ElapsedMs counts from here and no longer from construction.
    start_ = Clock::now();
    DncRecord record;
    record.operation = job_.Restart() ? "dnc-restart" : "dnc";
    record.localPath = job_.Shown();

    PartProgramFile file;
    if (!file.Open(job_.streamPath)) {
        DncEnding ending;
        ending.opened = false;
        ending.text = kFileMissingText;
        record.text = ending.text;
        if (view_.Ended(ending, record)) view_.Record(start, record);
        return ending;
    }
    view_.Opened();

    const DncOutcome out = Stream(file, options);
    file.Close();

    // The view is asked again after the stream, so a stop requested during the last exchange still
    // counts.
    DncEnding ending = ReadEnding(out, view_.StopRequested());
    // Lines are read through lines_, so closing the streamed file does not matter here.
    ending.line = LineAt(out.bytesTaken);
    record.bytes = static_cast<std::uint64_t>(out.bytesTaken);
    record.code = ending.code;
    record.text = ending.text;
    record.ok = ending.ok;
    record.lineReached = ending.line;
    // An ordinary run records a 0 here; the field is left unset only when the file did not open.
    record.restartLine = job_.Restart() ? job_.restartLine : 0;
    if (view_.Ended(ending, record)) view_.Record(start, record);
    return ending;
}

}  // namespace ncferry::dnc
