/*
 * Compares the status text and the bare table row of chosen result codes with literal strings,
 * then sweeps codes 0 to 255 for a text and a matching row prefix.
 */
#include "protocol/result_code.h"

#include <gtest/gtest.h>

namespace ncferry::protocol {
namespace {

TEST(ResultText, StatusLines) {
    // The number after 代码 is hex without padding: the code itself below 0xA0 (0x0A gives a), the
    // code minus 0xA0 from there on (0xB7 gives 17, 0xFF gives 5f).
    struct {
        ResultCode code;
        const char* text;
    } const cases[] = {
        {0x00, "Operation Successful"},
        {0x03, "0x03,Invalid Data 代码3"},
        {0x06, "0x06,Device Busy Cannot Operation 代码6"},
        {0x07, "0x07, 代码7"},
        {0x09, "0x09 代码9"},
        {0x0A, "通信异常 代码a"},
        {0x31, "通信异常 代码31"},
        {0x9F, "通信异常 代码9f"},
        {0xA0, "0xa0,Responses Error Start Sign 代码0"},
        {0xA3, "0xa3,Responses DataFrame Verify Error 代码3"},
        {0xA9, "0xa9,Responses DataFrame Error Function Code 代码9"},
        {0xAA, "0xaa,Responses Block Number Error 代码a"},
        {0xB7, "0xb7 代码17"},
        {0xE1, "0xe1,Undecided Operation 代码41"},
        {0xE2, "0xe2,Open File Error 代码42"},
        {0xFB, "0xfb 代码5b"},
        {0xFD, "0xfd,Net DNC NCSystem Responses Error Message 代码5d"},
        {0xFF, "0xff,Overtime Error 代码5f"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResultText(c.code), c.text) << int(c.code);
}

// A code without a row gives an empty string here, yet still has a status text: 0x31 has no row
// but reads 通信异常 代码31.
TEST(ResultText, TableRows) {
    EXPECT_EQ(ResultTableRow(0), "0x00,Successful");
    EXPECT_EQ(ResultTableRow(0x10), "0x10");
    EXPECT_EQ(ResultTableRow(0x11), "");
    EXPECT_EQ(ResultTableRow(0x31), "");
    EXPECT_EQ(ResultTableRow(0xAD), "0xad,Responses Exception Without Code");
    EXPECT_EQ(ResultTableRow(0xAE), "0xae");
    EXPECT_EQ(ResultTableRow(0xE3), "0xe3");
    // Every code has a text, and each row opens with its code.
    for (int c = 0; c < 256; ++c) {
        EXPECT_FALSE(ResultText(static_cast<ResultCode>(c)).empty());
        const auto row = ResultTableRow(static_cast<ResultCode>(c));
        if (!row.empty()) {
            // Four characters such as 0x0a plus the terminating NUL; c stays below 256, so two hex
            // digits suffice.
            char prefix[5];
            std::snprintf(prefix, sizeof prefix, "0x%02x", c);
            EXPECT_EQ(row.substr(0, 4), prefix);
        }
    }
}

}  // namespace
}  // namespace ncferry::protocol
