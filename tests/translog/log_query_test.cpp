/*
 * Checks how the log is queried and shown: ParseSince turns a date or a span into milliseconds
 * since 1970, MatchesNc decides whether a record belongs to a named NC, and FormatTable lays
 * records out for a terminal. The first two run through tables of cases, while the third splits
 * one formatted table with Lines and measures it with Columns. Times are UTC and spans count back
 * from the fixed kNow, so results don't depend on the clock or the time zone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "translog/log_filter.h"
#include "translog/log_table.h"

namespace ncferry::translog {
namespace {

// 37,934,123 ms after kDec16, which is 10 h, 32 min, 14 s and 123 ms.
constexpr std::int64_t kNow = 1797417134123;  // 2026-12-16T10:32:14.123Z
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kDec16 = 1797379200000;  // 2026-12-16T00:00:00Z

TEST(LogQuery, SinceTakesDatesAndSpansBack) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // Dates must exist (29 February passes in 2024 and fails in 2025) and be written in full.
    // Spans are bare digits and one unit, without sign or space. The huge day count is refused
    // although its milliseconds, about 8.6e17, would still fit 64 bits.
    for (const Case& c : {
             Case{"2026-12-16", kDec16},
             Case{"2026-12-16T10:00", kDec16 + 10 * 3'600'000},
             Case{"2026-12-16 10:00", kDec16 + 10 * 3'600'000},
             Case{"2026-12-16 10:00:30", kDec16 + 10 * 3'600'000 + 30'000},
             Case{"2026-12-16T10:00:30Z", kDec16 + 10 * 3'600'000 + 30'000},
             Case{"2024-02-29", 1709164800000},
             Case{"1970-01-01", 0},
             Case{"30m", kNow - 30 * 60'000},
             Case{"2h", kNow - 2 * 3'600'000},
             Case{"3d", kNow - 3 * kDay},
             Case{"1w", kNow - 7 * kDay},
             Case{"0h", kNow},
             Case{"2025-02-29", std::nullopt},
             Case{"2026-13-01", std::nullopt},
             Case{"2026-12-16T24:00", std::nullopt},
             Case{"2026-12-16T10", std::nullopt},
             Case{"2026-12-16T10:00:", std::nullopt},
             Case{"2026-12-16x", std::nullopt},
             Case{"2026-1-16", std::nullopt},
             Case{"h", std::nullopt},
             Case{"-2h", std::nullopt},
             Case{"+2h", std::nullopt},
             Case{"2y", std::nullopt},
             Case{"2 h", std::nullopt},
             Case{"9999999999d", std::nullopt},
             Case{"", std::nullopt},
         }) {
        // No case expects -42, so a parse that reports success without setting `ms` is caught.
        std::int64_t ms = -42;
        EXPECT_EQ(ParseSince(c.text, kNow, ms), c.ms.has_value()) << c.text;
        if (c.ms) {
            EXPECT_EQ(ms, *c.ms) << c.text;
        }
    }
}

TEST(LogQuery, NcMatchesMachineAddressOrSerialPath) {
    Record net;
    net.machine = "mill1";
    net.link = "net";
    net.address = "192.168.1.20";
    Record serial;
    serial.link = "serial";
    serial.address = "/dev/ttyUSB0";
    // Copied before the port and ID are set, so `net` has neither.
    Record bare = net;
    bare.machine.clear();
    bare.port = 5020;
    bare.deviceId = 3;
    serial.deviceId = 2;
    struct Case {
        const Record* record;
        const char* name;
        bool matches;
    };
    // A name has to match whole: "mill" is not "mill1", and port 502 is not 5020. An empty name
    // matches nothing, not even `serial`, whose machine name is empty.
    for (const Case& c : {
             Case{&net, "mill1", true},
             Case{&net, "192.168.1.20", true},
             Case{&net, "mill", false},
             Case{&net, "192.168.1.2", false},
             Case{&net, "", false},
             Case{&net, "/dev/ttyUSB0", false},
             // As the table shows a record without a machine's name, with or without its ID.
             Case{&bare, "192.168.1.20:5020/3", true},
             Case{&bare, "192.168.1.20:5020", true},
             Case{&bare, "192.168.1.20:5020/", false},
             Case{&bare, "192.168.1.20:502", false},
             Case{&bare, "192.168.1.20:5020/3/", false},
             Case{&bare, "mill1", false},
             Case{&serial, "/dev/ttyUSB0", true},
             Case{&serial, "/dev/ttyUSB0/2", true},
             Case{&serial, "/dev/ttyUSB", false},
             Case{&serial, "", false},
         }) {
        EXPECT_EQ(MatchesNc(*c.record, c.name), c.matches) << c.name;
    }
}

// Columns a terminal gives the text; the table's test data uses CJK as its only wide script.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes are skipped, so each character counts once, at its lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // "/程序" gives 1 + 2 + 2 = 5 columns from seven bytes. The ellipsis starts with 0xE2 and
        // counts as one.
        columns += c >= 0xE4 && c <= 0xE9 ? 2 : 1;  // U+4E00..U+9FFF
    }
    return columns;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogQuery, TableFitsOneHundredColumnsAndStaysAligned) {
    std::vector<Record> records;
    // The same record is changed and pushed again, so fields not set anew carry over from the row
    // before.
    Record r;
    r.startMs = kNow;
    r.operation = "get";
    r.link = "net";
    r.address = "192.168.1.20";
    r.port = 502;
    r.deviceId = 1;
    r.remotePath = "/O0001";
    r.bytes = 7;
    r.ok = true;
    records.push_back(r);

    r.operation = "dnc-restart";
    // At 307 characters this path alone is wider than the table may be, which forces a cut.
    r.remotePath = "/" + std::string(300, 'd') + "/O9999";
    // 2^32, one more than 32 bits can hold.
    r.bytes = 4294967296;
    r.ok = false;
    r.resultText = "通信超时：控制器没有应答，请检查电缆和设备号";
    records.push_back(r);

    r.operation = "send";
    r.link = "serial";
    r.address = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    r.port.reset();
    r.deviceId = 1;
    // The escape sequence would clear a terminal's screen if it were printed as it is.
    r.remotePath = "/程序/子目录/\x1b[2J零件";
    r.bytes.reset();
    // Without a text, the row has to fall back on the result code.
    r.resultText = "";
    r.resultCode = -3;
    records.push_back(r);

    const std::string table = FormatTable(records);
    const std::vector<std::string> lines = Lines(table);
    // One header line and one line for each record; the checks below index up to lines[3], so a
    // shortfall must end the test here.
    ASSERT_EQ(lines.size(), records.size() + 1) << table;
    for (const std::string& line : lines) EXPECT_LE(Columns(line), 100u) << line;
    EXPECT_EQ(table.find('\x1b'), std::string::npos) << "a control character reached the terminal";

    // Start times in UTC, results as "ok" or their text, long paths keep their file names.
    EXPECT_TRUE(lines[1].starts_with("2026-12-16 10:32:14  get")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("  ok")) << lines[1];
    EXPECT_NE(lines[1].find("  192.168.1.20:502/1  /O0001  "), std::string::npos) << lines[1];
    // Paths lose their beginning, so the ellipsis comes first and the file name stays; result
    // texts lose their end.
    EXPECT_NE(lines[2].find("  \u2026dddd"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("d/O9999  "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("  通信超时"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("\u2026")) << lines[2];
    EXPECT_NE(lines[3].find("  \u2026"), std::string::npos) << lines[3];
    // A long device path is cut at the front too, which keeps the port and the device ID readable.
    EXPECT_NE(lines[3].find("port0/1  "), std::string::npos) << lines[3];
    // The escape character alone becomes "?"; the harmless rest of the sequence stays.
    EXPECT_NE(lines[3].find("?[2J零件"), std::string::npos) << lines[3];
    EXPECT_TRUE(lines[3].ends_with("error -3")) << lines[3];

    // The bytes column is right-aligned, so each row's count ends at the same column.
    std::set<std::size_t> bytesEnd;
    // In the order of the lines, header first; "-" stands for a record without a count.
    const std::vector<std::string> counts = {"BYTES", "7", "4294967296", "-"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t at = lines[i].find(" " + counts[i] + "  ");
        ASSERT_NE(at, std::string::npos) << lines[i];
        // Measured in columns, because an ellipsis takes three bytes but one column and byte
        // offsets would differ between rows. The 1 is the leading space of the searched text.
        bytesEnd.insert(Columns(lines[i].substr(0, at + 1 + counts[i].size())));
    }
    EXPECT_EQ(bytesEnd.size(), 1u) << table;
    // Without records not even the header appears.
    EXPECT_EQ(FormatTable({}), "");

    // A run on a named machine shows the name -m was given.
    r.machine = "mill1";
    // `r` still has its serial address, so this also shows that the machine's name takes its
    // place.
    const std::vector<std::string> named = Lines(FormatTable({r}));
    ASSERT_EQ(named.size(), 2u);
    EXPECT_NE(named[1].find("  mill1  "), std::string::npos) << named[1];
}

}  // namespace
}  // namespace ncferry::translog
