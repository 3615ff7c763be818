// The transfer log read back, as a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "translog/record.h"

namespace ncferry::translog {

// What a scan of the log met besides its records.
struct LogScan {
    std::uint64_t bytes = 0;    // read this far; a later scan given it as its limit sees the same
    std::uint64_t records = 0;  // lines that were records (all of them, whatever was shown)
    std::uint64_t skipped = 0;  // lines that were not
    bool stopped = false;       // onRecord asked to stop
    // The file could not be opened or read: "transfers.jsonl: ..." (a missing file is no
    // error, but an empty log).
    std::string error;
};

// Reads the log as a stream, one bounded line at a time, holding no more than one line: each
// record goes to `onRecord` in file order (false from it ends the scan), each line that is not a
// record to `onSkipped` as "transfers.jsonl:7: skipped: ...". Reads at most `limit` bytes. Lines
// longer than kMaxRecordBytes are skipped without being held.
LogScan ScanLog(const std::string& path, const std::function<bool(const Record&)>& onRecord,
                const std::function<void(const std::string&)>& onSkipped = {},
                std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

struct LogRead {
    std::vector<Record> records;
    // "transfers.jsonl:7: skipped: ..." for each line that is not a record, or a problem with
    // the whole file ("transfers.jsonl: ...").
    std::vector<std::string> notes;
};

// Every record of the log, in file order, for a log known to be small (a test's, the window's
// last run); ScanLog for any other. A missing file is an empty log with no notes.
LogRead ReadLog(const std::string& path);

}  // namespace ncferry::translog
