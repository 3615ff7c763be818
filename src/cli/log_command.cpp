// log: the transfer log as a table or as one JSON document, filtered by time and NC. The log
// is read as a stream, record by record, so one of any size costs little memory: the table
// reads it twice (once to measure the columns), the JSON array once.
#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/report.h"
#include "translog/log_filter.h"
#include "translog/log_path.h"
#include "translog/log_reader.h"
#include "translog/log_table.h"
#include "translog/utc_time.h"

namespace ncferry::cli {

namespace {

// Lines that are not records are each named up to this many; the rest only counted.
constexpr std::uint64_t kSkippedNamed = 10;

}  // namespace

int RunLog(const Options& options) {
    const std::string path = options.log.value_or(translog::DefaultLogPath());
    if (path.empty()) {
        Complain("no transfer log: neither NCFERRY_LOG, XDG_STATE_HOME nor HOME is set");
        return kExitLocalFile;
    }
    std::int64_t since = 0;
    if (options.since && !translog::ParseSince(*options.since, translog::NowMs(), since)) {
        Complain("--since " + *options.since +
                 ": expected a date (2026-12-16, 2026-12-16 10:00) or an age (30m, 2h, 3d)");
        return kExitUsage;
    }
    const auto shown = [&](const translog::Record& r) {
        return (!options.since || r.startMs >= since) &&
               (!options.nc || translog::MatchesNc(r, *options.nc));
    };
    std::uint64_t named = 0;
    const auto skipped = [&](const std::string& note) {
        if (named++ < kSkippedNamed) Note(note);
    };
    // Stops at a reader that went away (head): the rest would go nowhere.
    const auto written = [] { return std::ferror(stdout) == 0; };

    translog::LogScan scan;
    if (options.json) {
        // One document: an array of the records as they are stored, one to a line. A log that
        // cannot be read at all gets the error object instead.
        json::RowsText rows;
        scan = translog::ScanLog(
            path,
            [&](const translog::Record& r) {
                if (!shown(r)) return true;
                Print(std::string(rows.Before()) + translog::FormatRecord(r));
                return written();
            },
            skipped);
        if (rows.Started() || scan.error.empty()) {
            Print(std::string(rows.End()) + "\n");
            Report().MarkJsonPrinted();
        }
    } else {
        translog::LogTable table;
        scan = translog::ScanLog(
            path,
            [&](const translog::Record& r) {
                if (shown(r)) table.Measure(r);
                return true;
            },
            skipped);
        if (scan.error.empty()) {
            // The same bytes again, so records appended meanwhile never meet columns not
            // measured for them.
            Print(table.Header());
            translog::ScanLog(
                path,
                [&](const translog::Record& r) {
                    if (shown(r)) Print(table.Row(r));
                    return written();
                },
                {}, scan.bytes);
        }
    }
    if (!written()) {
        if (errno == EPIPE) return kExitBrokenPipe;
        Complain("stdout: cannot be written");
        return kExitLocalFile;
    }
    if (scan.skipped > kSkippedNamed) {
        Note(std::to_string(scan.skipped) + " lines of " + path +
             " are not records and were skipped");
    }
    if (!scan.error.empty()) {
        Complain(scan.error);
        return kExitLocalFile;
    }
    return kExitOk;
}

}  // namespace ncferry::cli
