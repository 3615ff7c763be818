/*
 * Turns the facts of one alarm into NAME=value strings, the form in which StartAlarmCommand adds
 * them to the environment of the shop's command.
 */
#include "dnc/alarm_command.h"

namespace ncferry::dnc {

std::vector<std::string> AlarmEnvironment(const AlarmFacts& f) {
    // Any kind other than Silent is written as not-taking.
    return {"NCFERRY_ALARM=" + std::string(f.kind == Stall::Silent ? "silent" : "not-taking"),
            std::string("NCFERRY_ALARM_STATE=") + (f.raised ? "raised" : "cleared"),
            "NCFERRY_NC=" + f.nc,
            "NCFERRY_PORT=" + std::to_string(f.port),
            "NCFERRY_ID=" + std::to_string(f.deviceId),
            "NCFERRY_MACHINE=" + f.machine,
            "NCFERRY_FILE=" + f.file,
            "NCFERRY_LINE=" + std::to_string(f.line),
            "NCFERRY_BYTES=" + std::to_string(f.bytes)};
}

}  // namespace ncferry::dnc
