/*
 * Turns finished operations into entries of the transfer log. TransferOutcome condenses a
 * transfer's result, CurrentTarget captures the NC from the window's state, and the WriteRecord
 * overloads all end in the one that takes a target and a RecordOutcome, which builds the record
 * and appends it. A target is a copy, so it keeps naming the same NC even if the window's
 * selection changes before the record is written.
 */
#include "app/window_record.h"

#include <atomic>
#include <cstdio>

#include "app/app_state.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"

namespace ncferry::app {

RecordOutcome TransferOutcome(std::string operation, std::string remotePath, std::string localPath,
                              const fileservice::TransferResult& r) {
    RecordOutcome o;
    o.operation = std::move(operation);
    o.remotePath = std::move(remotePath);
    o.localPath = std::move(localPath);
    o.bytes = r.bytes;
    o.code = r.code;
    o.ok = r.Complete();
    if (o.ok) o.sha256 = r.sha256;  // a write's; a read's is the caller's
    // The first reason that applies wins: a local error hides a stop, and a stop hides a short
    // count. With kOk and 500 of 2000 bytes the text is "incomplete: 500 of 2000 bytes". A failure
    // code alone leaves the text empty, and WriteRecord then fills in the code's own text.
    if (!r.localError.empty()) {
        o.text = r.localError;
    } else if (r.stopped) {
        o.text = "stopped";
    } else if (r.code == protocol::result::kOk && r.bytes != r.totalSize) {
        o.text = "incomplete: " + std::to_string(r.bytes) + " of " + std::to_string(r.totalSize) +
                 " bytes";
    }
    return o;
}

RecordTarget CurrentTarget(AppState& s) {
    RecordTarget t;
    t.deviceId = s.CurrentDeviceId;
    if (s.CurrentLinkMode() == protocol::LinkMode::Net) {
        t.link = "net";
        t.address = s.DeviceAddressText(s.CurrentDeviceId);
        t.port = s.options.ncPort.value_or(protocol::kDefaultNcPort);
    } else {
        // The port stays unset on a serial link.
        t.link = "serial";
        t.address = s.serial.Paths().PathOf(s.serial.PortNumber());
    }
    return t;
}

void WriteRecord(const RecordTarget& target, const RecordStart& start,
                 const protocol::LinkStats& stats, const RecordOutcome& o) {
    const std::string path = translog::DefaultLogPath();
    if (path.empty()) return;
    translog::Record r = translog::EndedRecord("ncferry-gui", o.operation, start, stats);
    r.link = target.link;
    r.address = target.address;
    r.port = target.port;
    r.deviceId = target.deviceId;
    r.remotePath = o.remotePath;
    r.localPath = o.localPath;
    r.bytes = o.bytes;
    r.sha256 = o.sha256;
    r.resultCode = o.code;
    r.resultText = !o.text.empty() || o.code == 0 ? o.text : protocol::ResultText(o.code);
    r.ok = o.ok;
    r.lineReached = o.lineReached;
    r.restartLine = o.restartLine;
    std::string error;
    // One flag for all calls, atomic because records can come from different threads. The exchange
    // runs only after a failed append, so successes do not use up the one message.
    static std::atomic<bool> complained{false};
    if (!translog::AppendRecord(path, r, error) && !complained.exchange(true)) {
        std::fprintf(stderr, "ncferry-gui: transfer log: %s\n", error.c_str());
    }
}

void WriteRecord(const RecordTarget& target, const RecordStart& start,
                 const protocol::LinkStats& stats, const dnc::DncRecord& d) {
    // A run without a code counts as 0, so its own text is logged as it is, even when empty.
    const RecordOutcome o{.operation = d.operation,
                          .remotePath = {},
                          .localPath = d.localPath,
                          .bytes = d.bytes,
                          .sha256 = {},
                          .code = d.code.value_or(0),
                          .text = d.text,
                          .ok = d.ok,
                          .lineReached = d.lineReached,
                          .restartLine = d.restartLine};
    WriteRecord(target, start, stats, o);
}

void WriteRecord(AppState& state, const RecordStart& start, const RecordOutcome& outcome) {
    WriteRecord(CurrentTarget(state), start, state.linkStats, outcome);
}

}  // namespace ncferry::app
