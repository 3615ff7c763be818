#include "fileservice/result_codes.h"

#include <cstdio>

namespace ncferry::fileservice {

std::string FileServiceResultText(ResultCode code) {
    std::string_view row;
    switch (code) {
        case result::kBlockNumberMismatch: row = kBlockNumberMismatchRow; break;
        case result::kShortTransferHeader: row = kShortTransferHeaderRow; break;
        case result::kDestinationFull: row = kDestinationFullRow; break;
        default: return protocol::ResultText(code);
    }
    // Same form as every code from 0xA0 up: the row, a blank, 代码 and the code less 0xA0.
    char number[8];
    std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(code - 0xA0));
    return std::string(row) + " 代码" + number;
}

}  // namespace ncferry::fileservice
