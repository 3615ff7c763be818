// Where the transfer log lives.
#pragma once

#include <string>

namespace ncferry::translog {

inline constexpr const char* kLogFileName = "transfers.jsonl";

// NCFERRY_LOG if set; else $XDG_STATE_HOME/ncferry/transfers.jsonl when that is absolute; else
// $HOME/.local/state/ncferry/transfers.jsonl; empty when none of them is there. On Windows
// %LOCALAPPDATA%\ncferry\transfers.jsonl after NCFERRY_LOG.
std::string DefaultLogPath();

}  // namespace ncferry::translog
