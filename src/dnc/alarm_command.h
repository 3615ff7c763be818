// The shop's own command for a DNC alarm (to page someone): run through /bin/sh (cmd.exe on
// Windows) with what happened in its environment, never spliced into the command's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dnc/stall_watch.h"

namespace ncferry::dnc {

struct AlarmFacts {
    Stall kind = Stall::Silent;
    bool raised = true;
    std::string nc;  // address or serial device
    int port = 0;
    int deviceId = 0;
    std::string machine;
    std::string file;
    std::int64_t line = 0;
    std::int64_t bytes = 0;
};

// NCFERRY_ALARM (silent | not-taking), NCFERRY_ALARM_STATE (raised | cleared), NCFERRY_NC,
// NCFERRY_PORT, NCFERRY_ID, NCFERRY_MACHINE, NCFERRY_FILE, NCFERRY_LINE, NCFERRY_BYTES.
std::vector<std::string> AlarmEnvironment(const AlarmFacts& facts);

// Starts `command` with this process's environment plus `env`, signals unblocked, and does not
// wait for it (a thread of its own reaps it; Windows keeps nothing to reap). False with the reason when it could not start.
bool StartAlarmCommand(const std::string& command, const std::vector<std::string>& env,
                       std::string& error);

}  // namespace ncferry::dnc
