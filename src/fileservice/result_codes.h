// Codes the file service itself ends a transfer with, from the range the NC never uses
// (0xAA..0xDF); their texts stand in the shared result table with the others.
#pragma once

#include "protocol/result_code.h"

namespace ncferry::fileservice {

using protocol::ResultCode;

namespace result {
// A block reply kept echoing another block number (or carried none) after the retries in
// force: taking it would shift the data.
inline constexpr ResultCode kBlockNumberMismatch = protocol::result::kEchoMismatch;
// The reply to the first request of a read is no transfer header: too short to hold
// BlockCount and TotalSize, or echoing another block, after the retries in force.
inline constexpr ResultCode kShortTransferHeader = 0xAB;
// The blocks bring more data than the destination of ReadBlocks holds.
inline constexpr ResultCode kDestinationFull = 0xAC;
}  // namespace result

}  // namespace ncferry::fileservice
