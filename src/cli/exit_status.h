// What the tool's exit status tells a script.
#pragma once

namespace ncferry::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNcFailed = 1;  // the NC refused, or the link failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLocalFile = 3;
inline constexpr int kExitBusy = 4;  // another program of this workstation holds the NC

}  // namespace ncferry::cli
