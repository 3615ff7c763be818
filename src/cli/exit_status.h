// What the tool's exit status tells a script: an offline NC (4) apart from a refusal (1).
#pragma once

#include "protocol/result_code.h"

namespace ncferry::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNcFailed = 1;  // the NC answered with an error or a refusal
inline constexpr int kExitUsage = 2;     // the command line, or a name the NC cannot hold
inline constexpr int kExitLocalFile = 3;
// No valid reply from the NC: time-out, garbled replies, the link down or its port not to be
// opened, or another program of this workstation holding the NC.
inline constexpr int kExitNoReply = 4;
inline constexpr int kExitBusy = kExitNoReply;
// stdout was closed early (a pipe to head): the shell's status for a death by SIGPIPE.
inline constexpr int kExitBrokenPipe = 141;

// The exit status for a failed exchange's result code.
inline int ExitForResult(protocol::ResultCode code) {
    if (code == protocol::result::kOk) return kExitOk;
    // The NC refused, whatever byte it chose for it.
    if (code.ByNc()) return kExitNcFailed;
    // Frames that never came, or never came whole: nothing the NC decided.
    if (code == protocol::result::kNoReply ||
        (code >= protocol::result::kBadStartSign && code <= protocol::result::kEchoMismatch)) {
        return kExitNoReply;
    }
    return kExitNcFailed;
}

// Of several files' outcomes the one to exit with: a signal's over all, else the highest.
inline int WorstExit(int a, int b) {
    if (a > 128 && a != kExitBrokenPipe) return a;
    if (b > 128 && b != kExitBrokenPipe) return b;
    return a > b ? a : b;
}

}  // namespace ncferry::cli
