// log: the transfer log as a table or as JSON lines, filtered by time and NC.
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/report.h"
#include "translog/transfer_log.h"

namespace ncferry::cli {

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
    const translog::LogRead read = translog::ReadLog(path);
    for (const auto& note : read.notes) Note(note);
    std::vector<translog::Record> shown;
    for (const auto& r : read.records) {
        if (options.since && r.startMs < since) continue;
        if (options.nc && !translog::MatchesNc(r, *options.nc)) continue;
        shown.push_back(r);
    }
    if (options.json) {
        // The records as they are stored: one JSON object per line.
        for (const auto& r : shown) Print(translog::FormatRecord(r) + "\n");
        Report().MarkJsonPrinted();
    } else {
        Print(translog::FormatTable(shown));
    }
    return kExitOk;
}

}  // namespace ncferry::cli
