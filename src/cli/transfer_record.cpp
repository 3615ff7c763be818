/*
 * Builds a transfer log record from the link statistics taken at the start, the outcome the caller
 * hands in and what the connection reports at the end. Begin has to run before the operation and
 * its result go to Write afterwards, or the record would not cover the link's work in between.
 */
#include "cli/transfer_record.h"

#include "cli/report.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"

namespace ncferry::cli {

TransferRecorder::TransferRecorder(const Options& options, Connection& connection)
    : options_(options),
      connection_(connection),
      path_(options.log.value_or(translog::DefaultLogPath())) {}

RecordStart TransferRecorder::Begin() const {
    return translog::BeginRecord(connection_.Stats());
}

void TransferRecorder::Write(const RecordStart& start, const RecordOutcome& o) {
    if (path_.empty()) return;
    const protocol::LinkStats& stats = connection_.Stats();
    translog::Record r = translog::EndedRecord("ncferry", o.operation, start, stats);
    r.machine = connection_.MachineName();
    const bool net = connection_.Mode() == protocol::LinkMode::Net;
    r.link = net ? "net" : "serial";
    r.address = connection_.Address();
    if (net) r.port = connection_.Port();
    r.deviceId = connection_.DeviceId();
    r.remotePath = o.remote;
    r.localPath = o.local;
    r.bytes = o.bytes;
    r.sha256 = o.sha256;
    r.resultCode = o.code.value_or(0);
    r.resultText = o.text;
    // An explicit ok outranks the exit status: exit 0 with ok false is logged as a failure.
    r.ok = o.ok.value_or(o.exit == 0);
    r.exitStatus = o.exit;
    r.lineReached = o.lineReached;
    r.restartLine = o.restartLine;
    std::string error;
    // Appending is tried even after an earlier failure; complained_ silences just the note.
    if (!translog::AppendRecord(path_, r, error) && !complained_) {
        complained_ = true;
        Note("transfer log: " + error);
    }
}

void TransferRecorder::Write(const RecordStart& start, const dnc::DncRecord& d) {
    // A run without an exit status is logged as 0; remote path and hash stay empty.
    RecordOutcome o(d.operation, {}, d.localPath, d.bytes, {}, d.exit.value_or(0));
    o.code = d.code;
    o.text = d.text;
    o.ok = d.ok;
    o.lineReached = d.lineReached;
    o.restartLine = d.restartLine;
    Write(start, o);
}

}  // namespace ncferry::cli
