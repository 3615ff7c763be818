// What every record of the tool and of the window starts from: the time and the link's counts
// before the operation, then the time, user, host and what the link went through meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/link_stats.h"
#include "translog/identity.h"
#include "translog/record.h"
#include "translog/utc_time.h"

namespace ncferry::translog {

struct RecordStart {
    std::int64_t startMs = 0;
    protocol::LinkCounts counts;
};

inline RecordStart BeginRecord(const protocol::LinkStats& stats) { return {NowMs(), stats.Counts()}; }

// A record's link counters from the link's statistics: what the link went through since
// `before` was taken, and the round trips of the whole run.
inline void SetLinkCounters(Record& r, const protocol::LinkStats& stats,
                            const protocol::LinkCounts& before) {
    const protocol::LinkCounts& now = stats.Counts();
    r.retriesSpent = now.retries - before.retries;
    LinkCounters c;
    c.attempts = now.attempts - before.attempts;
    c.retries = r.retriesSpent;
    c.timeouts = now.timeouts - before.timeouts;
    c.lrcErrors = now.lrcErrors - before.lrcErrors;
    c.echoMismatches = now.echoMismatches - before.echoMismatches;
    c.medianRttMs = stats.MedianRoundTripMs();
    c.worstRttMs = stats.WorstRoundTripMs();
    r.counters = c;
}

// A record of `program`'s `operation` that began at `start` and ends now.
inline Record EndedRecord(std::string program, std::string operation, const RecordStart& start,
                          const protocol::LinkStats& stats) {
    Record r;
    r.startMs = start.startMs;
    r.endMs = NowMs();
    r.user = CurrentUser();
    r.host = HostName();
    r.program = std::move(program);
    r.operation = std::move(operation);
    SetLinkCounters(r, stats, start.counts);
    return r;
}

}  // namespace ncferry::translog
