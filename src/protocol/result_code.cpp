/*
 * Turns a result code into its table row and into the status line shown to a user. ResultText()
 * takes its wording from ResultTableRow(), which looks in the described rows first and then in the
 * bare ones. Both go by the byte alone, so a refusal by the NC reads the same as the workstation's
 * own code.
 */
#include "protocol/result_code.h"

#include <array>
#include <cstdio>

namespace ncferry::protocol {

namespace {

struct Described {
    ResultCode code;
    std::string_view text;
};

constexpr std::array<Described, 30> kDescribed{{
    {0x00, "0x00,Successful"},
    {0x01, "0x01,Invalid Function Code"},
    {0x02, "0x02,Invalid ID Number"},
    {0x03, "0x03,Invalid Data"},
    {0x04, "0x04,Execute Operation Error"},
    {0x05, "0x05,Execute Operation..."},
    {0x06, "0x06,Device Busy Cannot Operation"},
    {0x07, "0x07,"},
    {0x08, "0x08,File Data Verify Error"},
    {0xA0, "0xa0,Responses Error Start Sign"},
    {0xA1, "0xa1,Responses Error Device ID"},
    {0xA2, "0xa2,Responses DataFrame Size Error"},
    {0xA3, "0xa3,Responses DataFrame Verify Error"},
    {0xA4, "0xa4,Responses DataFrame End Sign Error"},
    {0xA5, "0xa5,Responses DataFrame End Sign Error"},
    {0xA6, "0xa6,Responses DataFrame Verify Error"},
    {0xA7, "0xa7,Responses DataFrame End Sign Error"},
    {0xA8, "0xa8,Responses DataFrame End Sign Error"},
    {0xA9, "0xa9,Responses DataFrame Error Function Code"},
    // Codes of this workstation's own, for replies that would otherwise corrupt a transfer.
    {0xAA, "0xaa,Responses Block Number Error"},
    {0xAB, "0xab,Responses Transfer Header Error"},
    {0xAC, "0xac,Responses Data Exceed Buffer"},
    {0xAD, "0xad,Responses Exception Without Code"},
    {0xE0, "0xe0,Transmission Error Or Lawless Modbus DataFrame"},
    {0xE1, "0xe1,Undecided Operation"},
    {0xE2, "0xe2,Open File Error"},
    {0xFC, "0xfc,Net DNC Stop"},
    {0xFD, "0xfd,Net DNC NCSystem Responses Error Message"},
    {0xFE, "0xfe,Net DNC Down Data Cannot"},
    {0xFF, "0xff,Overtime Error"},
}};

// The rows that hold the code alone ("0x09", "0xaa"), built at compile time.
constexpr auto kBare = [] {
    constexpr char kHex[] = "0123456789abcdef";
    std::array<std::array<char, 4>, 256> rows{};
    // Four characters and no terminating zero, so a row must be passed on with its length.
    for (int c = 0; c < 256; ++c) rows[c] = {'0', 'x', kHex[c >> 4], kHex[c & 15]};
    return rows;
}();

}  // namespace

std::string_view ResultTableRow(ResultCode code) {
    // The described rows must come first: 0xAA to 0xAD also lie in a bare range below, which would
    // hide their texts. 0xAE is not described and gives "0xae".
    for (const auto& d : kDescribed) {
        if (d.code == code) return d.text;
    }
    if ((code >= 0x09 && code <= 0x10) || (code >= 0xAA && code <= 0xDF) ||
        (code >= 0xE3 && code <= 0xFB)) {
        return {kBare[code].data(), kBare[code].size()};
    }
    return {};  // 0x11..0x31 are empty; 0x32..0x9F have no row
}

std::string ResultText(ResultCode code) {
    char line[160];
    if (code == 0) return "Operation Successful";
    if (code <= 9) {
        // Code 9 has only a bare row and gives "0x09 代码9". The precision in "%.*s" stops the print
        // at the row's end.
        const auto row = ResultTableRow(code);
        std::snprintf(line, sizeof line, "%.*s 代码%x", static_cast<int>(row.size()), row.data(),
                      static_cast<unsigned>(code));
    } else if (code < 0xA0) {
        // The whole code in hex, without its row: 0x10 gives "通信异常 代码10".
        std::snprintf(line, sizeof line, "通信异常 代码%x", static_cast<unsigned>(code));
    } else {
        const auto row = ResultTableRow(code);
        // The number counts from 0xA0 while the row keeps the full code: 0xA3 ends in "代码3", 0xFF
        // in "代码5f". Every code from 0xA0 up has a row, so the text before the number is never
        // empty.
        std::snprintf(line, sizeof line, "%.*s 代码%x", static_cast<int>(row.size()), row.data(),
                      static_cast<unsigned>(code - 0xA0));
    }
    return line;
}

}  // namespace ncferry::protocol
