// A record's link counters from the link's statistics: what the link went through since
// `before` was taken, and the round trips of the whole run.
#pragma once

#include "protocol/link_stats.h"
#include "translog/transfer_log.h"

namespace ncferry::translog {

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

}  // namespace ncferry::translog
