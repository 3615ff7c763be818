// The NC's status texts with a short English cause behind them, and English lines for the
// texts the NC's side shows in Chinese only.
#pragma once

#include <string>

#include "protocol/result_code.h"

namespace ncferry::cli {

// What a result code means for the user, and what to do; empty for success.
std::string EnglishCause(protocol::ResultCode code);

// "PATH: 0xe2,Open File Error 代码e2 (no such file or directory on the NC)"; without PATH when
// it is empty.
std::string NcFailureText(const std::string& path, protocol::ResultCode code);

// English lines for the texts shown in Chinese only.
inline constexpr const char* kProtectedFileEnglish =
    "(this is the NC's system file; it is never deleted or replaced)";
inline constexpr const char* kAbnormalEnglish = "(the NC reported an abnormal state, code %d)";
inline constexpr const char* kDncStoppedEnglish = "(the DNC transfer ended abnormally)";

}  // namespace ncferry::cli
