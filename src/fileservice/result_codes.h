// Codes the file service itself ends a transfer with, from the range the NC never uses
// (0xAA..0xDF), and the status line for any code with these described.
#pragma once

#include <string>
#include <string_view>

#include "protocol/result_code.h"

namespace ncferry::fileservice {

using protocol::ResultCode;

namespace result {
// A block reply kept echoing another block number (or carried none) after the retries in
// force: taking it would shift the data.
inline constexpr ResultCode kBlockNumberMismatch = 0xAA;
// The reply to a first request is too short to hold BlockCount and TotalSize.
inline constexpr ResultCode kShortTransferHeader = 0xAB;
// The blocks bring more data than the destination of ReadBlocks holds.
inline constexpr ResultCode kDestinationFull = 0xAC;
}  // namespace result

inline constexpr std::string_view kBlockNumberMismatchRow = "0xaa,Responses Block Number Error";
inline constexpr std::string_view kShortTransferHeaderRow = "0xab,Responses Transfer Header Error";
inline constexpr std::string_view kDestinationFullRow = "0xac,Responses Data Exceed Buffer";

// The status line for `code`, as the window's status bar shows it; the three codes above get
// their description even where the shared table still holds the bare code.
std::string FileServiceResultText(ResultCode code);

}  // namespace ncferry::fileservice
