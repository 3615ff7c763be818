// The window's transfer log records: one per read, send, delete, create, directory delete and
// DNC run, appended to the log the command-line tool writes as well (DefaultLogPath, so
// NCFERRY_LOG moves it). A log that cannot be written changes nothing in the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dnc/dnc_run.h"
#include "fileservice/transfer.h"
#include "protocol/link_stats.h"
#include "protocol/result_code.h"
#include "translog/link_counters.h"

namespace ncferry::app {

class AppState;

// The NC a record names.
struct RecordTarget {
    std::string link;     // "net" or "serial"
    std::string address;  // IPv4 address, or the serial device's path
    std::optional<int> port;
    int deviceId = 0;
};

using translog::RecordStart;

struct RecordOutcome {
    std::string operation;  // read send delete create rmdir dnc dnc-restart dnc-alarm ...
    std::string remotePath;  // UTF-8
    std::string localPath;
    std::optional<std::uint64_t> bytes;
    std::string sha256;
    protocol::ResultCode code = 0;
    std::string text;  // what went wrong, when the code does not say it all
    bool ok = false;
    std::optional<std::int64_t> lineReached;
    std::optional<std::int64_t> restartLine;
};

// The outcome of a read or a send: its bytes, its code, and ok only for a complete transfer.
RecordOutcome TransferOutcome(std::string operation, std::string remotePath, std::string localPath,
                              const fileservice::TransferResult& result);

// The NC the window works with now. On the window's thread.
RecordTarget CurrentTarget(AppState& state);

using translog::BeginRecord;

// Appends the record of an operation that began at `start`; `stats` gives what the link went
// through meanwhile. On the thread that exchanged. A failure is said once on stderr.
void WriteRecord(const RecordTarget& target, const RecordStart& start,
                 const protocol::LinkStats& stats, const RecordOutcome& outcome);

// A DNC run's record.
void WriteRecord(const RecordTarget& target, const RecordStart& start,
                 const protocol::LinkStats& stats, const dnc::DncRecord& record);

// The same for an operation of the window's thread, on the NC the window works with.
void WriteRecord(AppState& state, const RecordStart& start, const RecordOutcome& outcome);

}  // namespace ncferry::app
