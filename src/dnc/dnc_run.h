// One DNC run as the tool and the window both make it: the stream, where in the operator's
// program the NC is, the stall alarm with its log records and the shop's command, how the run
// ended, and its log record. What a run shows is the driver's, through DncRunView.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dnc/alarm_command.h"
#include "dnc/dnc_stream.h"
#include "dnc/run_progress.h"
#include "dnc/stall_watch.h"
#include "protocol/link_stats.h"
#include "translog/link_counters.h"

namespace ncferry::dnc {

// What a run sends.
struct DncJob {
    // The file to stream; the window leaves it empty for the operator to choose.
    std::string streamPath;
    // A restart streams a spool of its own in front of which stand `prefix` bytes of preamble;
    // the rest is `programPath` from byte `startOffset`, the start of line `restartLine`.
    std::int64_t restartLine = 0;
    std::string programPath;
    std::size_t prefix = 0;
    std::size_t startOffset = 0;
    // How the log and the shop's command name the program; empty: its path.
    std::string shownName;

    bool Restart() const { return restartLine > 0; }
    // The operator's program: the one whose lines the run counts.
    const std::string& Program() const { return Restart() ? programPath : streamPath; }
    const std::string& Shown() const { return shownName.empty() ? Program() : shownName; }
};

struct DncRunSettings {
    StallSettings stall;
    std::string onStall;  // the shop's command on an alarm; empty: none
    // The NC as the command is told of it (its kind, file, line and bytes are the run's).
    AlarmFacts nc;
};

// A record of the transfer log, as a run gives it; the driver's builder adds the NC and the
// program that wrote it.
struct DncRecord {
    std::string operation;  // dnc dnc-restart dnc-alarm dnc-alarm-cleared
    std::string localPath;
    std::optional<std::uint64_t> bytes;
    std::optional<ResultCode> code;
    std::string text;  // what went wrong, when the code does not say it all
    bool ok = false;
    std::optional<int> exit;  // the tool's exit status
    std::optional<std::int64_t> lineReached;
    std::optional<std::int64_t> restartLine;
};

// How a run ended, read once from the stream's outcome.
struct DncEnding {
    DncOutcome out;
    bool opened = true;              // false: the file could not be opened; nothing was sent
    std::int64_t line = 0;           // the line of the operator's program the NC got to
    bool ok = false;                 // the whole program went
    bool restartable = false;        // stopped, failed or ended on an abnormal state
    bool stopped = false;            // the operator's stop broke it off, whatever the NC answered
    bool abnormal = false;           // the NC's abnormal state ended it; its text stays
    bool localFile = false;          // the file could not be read on, or is too large
    std::optional<ResultCode> code;  // an exchange failed with this
    std::string text;                // what went wrong (empty: ok, or the code says it)
};

// The one reading of a stream's outcome; `stopRequested`: the operator asked for a stop.
DncEnding ReadEnding(const DncOutcome& out, bool stopRequested);

// What a driver does with a run, called on the run's thread.
class DncRunView {
  public:
    virtual ~DncRunView() = default;
    virtual bool StopRequested() = 0;
    // Polled while a stopped run offers an abort block the NC does not take.
    virtual bool AbandonRequested() { return false; }
    virtual void Opened() {}
    virtual void Streaming(std::int64_t totalSize) { (void)totalSize; }
    virtual void Taken() {}
    virtual void Full() {}
    virtual void Echo(std::string_view text) { (void)text; }
    virtual void BeforeAttempt() {}
    virtual void StoppedWhileRefused() {}
    // An alarm raised or cleared at `line`; `afterMs` is the setting it went off after.
    virtual void Alarm(Stall kind, bool raised, std::int64_t line, std::int64_t afterMs) = 0;
    virtual void AlarmCommandFailed(const std::string& error) = 0;
    // The run has ended; `record` is its log record, which the view may complete. False:
    // no record.
    virtual bool Ended(const DncEnding& ending, DncRecord& record) {
        (void)ending;
        (void)record;
        return true;
    }
    virtual void Record(const translog::RecordStart& start, const DncRecord& record) = 0;
};

class DncRun {
  public:
    DncRun(fileservice::FileService& service, NCStateRecord& state, std::uint8_t deviceId,
           protocol::LinkStats& stats, const DncRunSettings& settings, const DncJob& job,
           DncRunView& view);
    DncRun(const DncRun&) = delete;
    DncRun& operator=(const DncRun&) = delete;

    // Streams the job; `start` is when its record begins. Once.
    DncEnding Run(const translog::RecordStart& start, const DncOptions& options = {});

    // Where the run is; on the run's thread.
    std::int64_t Blocks() const { return blocks_; }
    std::int64_t BytesTaken() const;
    // The line of the operator's program that stream byte `bytes` falls in (0: unknown).
    std::int64_t LineAt(std::int64_t bytes);
    std::int64_t Line() { return LineAt(BytesTaken()); }
    std::int64_t ElapsedMs() const;
    // A stall alarm stands.
    bool Alarmed() const { return silent_ || notTaking_; }

  private:
    // The stream itself, watched for stalls.
    DncOutcome Stream(PartProgramFile& file, const DncOptions& options);
    void AlarmChanged(Stall kind, bool raised);

    fileservice::FileService& service_;
    NCStateRecord& state_;
    std::uint8_t deviceId_;
    protocol::LinkStats& stats_;
    const DncRunSettings& settings_;
    const DncJob& job_;
    DncRunView& view_;
    ProgramLines lines_;
    std::int64_t totalSize_ = 0;
    std::int64_t blocks_ = 0;
    bool silent_ = false;
    bool notTaking_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ncferry::dnc
