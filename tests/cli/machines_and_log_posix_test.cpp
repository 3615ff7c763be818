// What a shop meets in its named machines and its transfer log, through the real tool: a
// machine that cannot be used says why, an import refuses what is no device table, and `log`
// reads any log as a stream and prints one JSON document a strict parser takes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "devices/device_table.h"
#include "translog/transfer_log.h"
#include "translog/utc_time.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// XDG_CONFIG_HOME pointed at a folder of the test for as long as it lives.
class ConfigHome {
  public:
    ConfigHome() {
        fs::create_directories(dir / "ncferry");
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    ~ConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }
    fs::path File() const { return dir / "ncferry/machines.conf"; }
    TempDir dir;
};

const std::string kLong(200, 'x');  // with its "; " a line of 202

std::string Table(std::uint8_t mode, const std::vector<std::pair<int, std::string>>& entries,
                  std::size_t size = devices::kTableSize) {
    devices::DeviceTable table;
    table.SetStoredLinkMode(mode);
    for (const auto& [id, text] : entries) table.SetEntryText(id, text);
    std::string image(reinterpret_cast<const char*>(table.Bytes()), devices::kTableSize);
    image.resize(size, '\x5A');
    return image;
}

struct MachinesCase {
    const char* name;
    std::string conf;                // machines.conf
    std::optional<std::string> dat;  // a file to import, instead of a run with -m m
    int status;
    std::string err;  // a part of stderr; "" for none at all
    std::string out;  // a part of stdout; "" for none at all
    friend void PrintTo(const MachinesCase& c, std::ostream* os) { *os << c.name; }
};

class Machines : public ::testing::TestWithParam<MachinesCase> {};

TEST_P(Machines, SayWhyTheyCannotBeUsed) {
    const MachinesCase& c = GetParam();
    ConfigHome home;
    TempDir local;
    WriteFile(home.File(), c.conf);
    ToolRun r;
    if (c.dat) {
        WriteFile(local / "in.dat", *c.dat);
        r = RunTool({"machines", "import", (local / "in.dat").string()}, local.path().string());
    } else {
        // Nothing listens there: a machine taken for usable would end with status 4.
        r = RunTool({"-m", "m", "--retries", "0", "state"}, local.path().string());
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.err.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    if (c.out.empty()) {
        EXPECT_EQ(r.out, "") << "a refused import printed something";
    } else {
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShopFloor, Machines,
    ::testing::Values(
        MachinesCase{"BadPort",
                     "[m]\naddress = 127.0.0.1\nport = 99999\n",
                     {},
                     3,
                     "m: cannot be used: ",
                     ""},
        MachinesCase{"BadPortNamesFileAndLine",
                     "[m]\naddress = 127.0.0.1\nport = 99999\n",
                     {},
                     3,
                     "machines.conf:3: port must be a number from 1 to 65535, not '99999'",
                     ""},
        MachinesCase{"DuplicateSection",
                     "[m]\naddress = 127.0.0.1\n[m]\naddress = 127.0.0.2\n",
                     {},
                     3,
                     "m: cannot be used: ",
                     ""},
        MachinesCase{"DuplicateSaysWhere",
                     "[m]\naddress = h\n\n[m]\naddress = h\n",
                     {},
                     3,
                     "machines.conf:4: machine 'm' is already defined at line 1",
                     ""},
        MachinesCase{"OverlongComment",
                     "[m]\naddress = 127.0.0.1\n; " + kLong + "\n",
                     {},
                     3,
                     "machines.conf:3: line is longer than 199 characters",
                     ""},
        MachinesCase{"OverlongTrailingBlanks",
                     "[m]\naddress = 127.0.0.1" + std::string(200, ' ') + "\n",
                     {},
                     3,
                     "machines.conf:2: line is longer than 199 characters",
                     ""},
        MachinesCase{"OverlongHeaderComment",
                     "[m] ; " + kLong + "\naddress = 127.0.0.1\n",
                     {},
                     3,
                     "m: cannot be used: ",
                     ""},
        MachinesCase{
            "NoSuchMachine", "[other]\naddress = 127.0.0.1\n", {}, 2, "m: no such machine in", ""},
        MachinesCase{"ImportOfRandomBytes", "", Bytes(100, 7), 3,
                     "in.dat: not a device table (IpAddr.dat): the address of ID 1 holds the "
                     "control character 0x",
                     ""},
        MachinesCase{"ImportOfMachinesText", "",
                     "[nc1]\naddress = 10.0.0.1\nport = 502\nid = 1\n\n[nc2]\naddress = 10.0.0.2\n",
                     3, "which no address holds; nothing imported", ""},
        MachinesCase{"ImportOfATable", "", Table(1, {{3, "10.0.0.3"}, {4, "0"}}), 0,
                     "ID 4: \"0\" is not an IPv4 address; left out", "[nc3]\nlink = net\n"},
        MachinesCase{"ImportOfAShortTable", "", Table(0, {{1, "10.0.0.1"}}, 100), 0, "",
                     "[nc1]\nlink = serial\n"},
        MachinesCase{"ImportOfALongTableWithBytesBehindItsTexts", "",
                     [] {
                         std::string t = Table(7, {{1, "10.0.0.1"}}, 5000);
                         t[1] = '\x01';       // entry 0 past its first byte is not read
                         t[40 + 9] = '\x1b';  // nor what follows an entry's zero
                         return t;
                     }(),
                     0, "", "[nc1]\nlink = net\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes of every kind that is not plain text: invalid UTF-8 (a stray continuation byte, 0xFF,
// an overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short), the C0
// controls, DEL and C1, quotes and backslashes, a zero byte; and good UTF-8 around them.
std::vector<std::string> BadNames() {
    std::vector<std::string> names = {
        "O\x80"
        "1",
        "O\xff\xfe",
        "\xc0\xaf"
        "etc",
        "\xed\xa0\x80"
        "x",
        "\xf4\x90\x80\x80",
        "cut\xe4\xb8",
        "\"quoted\\\"",
        std::string("nul\0x", 5),
        "\x1b[2J\x7f",
        "\xc2\x85\xc2\x9b"
        "1m",
        "程序\xe9"
        "零件"};
    std::string controls;
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    names.push_back(controls);
    return names;
}

struct LogCase {
    const char* name;
    std::vector<std::string> args;  // after "log"
    int status;
    std::size_t records;  // in the --json document, or rows of the table
    std::string err;      // a part of stderr
    friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

class Log : public ::testing::TestWithParam<LogCase> {
  protected:
    // Three runs on mill1, one on a bare address, one with bad bytes in every text; damaged
    // lines between them.
    void SetUp() override {
        log = (dir / "transfers.jsonl").string();
        translog::Record r;
        r.startMs = translog::NowMs() - 3'600'000 * 48;  // two days ago
        r.endMs = r.startMs + 10;
        r.operation = "put";
        r.machine = "mill1";
        r.link = "net";
        r.address = "192.168.1.20";
        r.port = 502;
        r.deviceId = 1;
        r.remotePath = "\\PRG\\O0001.NC";
        r.ok = true;
        std::string error;
        ASSERT_TRUE(translog::AppendRecord(log, r, error)) << error;
        r.startMs = translog::NowMs() - 60'000;
        r.operation = "dnc";
        ASSERT_TRUE(translog::AppendRecord(log, r, error)) << error;
        WriteRaw("{\"start\": torn\n");
        r.operation = "get";
        ASSERT_TRUE(translog::AppendRecord(log, r, error)) << error;
        translog::Record bare = r;
        bare.machine.clear();
        bare.address = "10.0.0.9";
        bare.port = 5020;
        bare.deviceId = 3;
        ASSERT_TRUE(translog::AppendRecord(log, bare, error)) << error;
        WriteRaw(std::string(translog::kMaxRecordBytes + 10, '[') + "\n\xff\xfe\n");
        translog::Record bad = r;
        const auto names = BadNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            bad.user = bad.host = bad.remotePath = bad.localPath = bad.resultText = names[i];
            bad.machine = "bad" + names[i];
            ASSERT_TRUE(translog::AppendRecord(log, bad, error)) << error;
        }
    }
    void WriteRaw(const std::string& bytes) {
        std::ofstream(log, std::ios::binary | std::ios::app) << bytes;
    }

    TempDir dir;
    std::string log;
};

TEST_P(Log, ReadsAsAStreamAndPrintsOneDocument) {
    const LogCase& c = GetParam();
    std::vector<std::string> args = {"log"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--log") == args.end()) {
        args.insert(args.begin(), {"--log", log});
    }
    const ToolRun r = RunTool(args, dir.path().string());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Terminal-safe: no C0 control but the line break, no DEL, no C1.
    for (std::size_t i = 0; i < r.out.size(); ++i) {
        const auto b = static_cast<unsigned char>(r.out[i]);
        ASSERT_FALSE(
            (b < 0x20 && b != '\n') || b == 0x7f ||
            (b == 0xc2 && i + 1 < r.out.size() && static_cast<unsigned char>(r.out[i + 1]) < 0xa0))
            << "byte " << i << " of\n"
            << r.out;
    }
    if (std::find(c.args.begin(), c.args.end(), "--json") == c.args.end()) {
        const std::size_t lines =
            static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_EQ(lines, c.records == 0 ? 0 : c.records + 1) << r.out;
        return;
    }
    // One document, by a parser that refuses anything not strictly JSON and UTF-8.
    json document;
    ASSERT_NO_THROW(document = json::parse(r.out)) << r.out;
    if (c.status != 0) {
        EXPECT_TRUE(document.is_object() && document.contains("error")) << r.out;
        return;
    }
    ASSERT_TRUE(document.is_array()) << r.out;
    EXPECT_EQ(document.size(), c.records) << r.out;
}

const std::size_t kBad = BadNames().size();

INSTANTIATE_TEST_SUITE_P(
    ShopFloor, Log,
    ::testing::Values(
        LogCase{"Table", {}, 0, 4 + kBad, "transfers.jsonl:3: skipped: not JSON"},
        LogCase{"Json", {"--json"}, 0, 4 + kBad, "transfers.jsonl:6: skipped: longer than 65536"},
        LogCase{"JsonNotesTheLastDamage",
                {"--json"},
                0,
                4 + kBad,
                "transfers.jsonl:7: skipped: not JSON (invalid literal"},
        LogCase{"ByMachineName", {"--nc", "mill1"}, 0, 3, ""},
        LogCase{"ByMachineNameJson", {"--json", "--nc", "mill1"}, 0, 3, ""},
        LogCase{"ByAddress", {"--nc", "10.0.0.9"}, 0, 1, ""},
        LogCase{"ByAddressAsTheTableShowsIt", {"--json", "--nc", "10.0.0.9:5020/3"}, 0, 1, ""},
        LogCase{"ByAddressAndPort", {"--json", "--nc", "10.0.0.9:5020"}, 0, 1, ""},
        LogCase{"ByAPrefixOfNothing", {"--json", "--nc", "mill"}, 0, 0, ""},
        LogCase{"ByBadBytesInAName", {"--json", "--nc", "bad\x1b[2J\x7f"}, 0, 1, ""},
        LogCase{"Since", {"--json", "--since", "1d"}, 0, 3 + kBad, ""},
        LogCase{"SinceAndNc", {"--since", "1d", "--nc", "mill1"}, 0, 2, ""},
        LogCase{"NothingShown", {"--nc", "lathe"}, 0, 0, ""},
        LogCase{"NothingShownJson", {"--json", "--nc", "lathe"}, 0, 0, ""},
        LogCase{"LogIsAFolder", {"--json", "--log", "."}, 3, 0, "not a regular file"},
        LogCase{"MissingLogIsEmpty", {"--json", "--log", "none.jsonl"}, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each damaged line is named up to a bound, the rest counted: a log of junk does not flood
// the terminal, nor is held.
TEST(LogOfJunk, NamesTenDamagedLinesAndCountsTheRest) {
    TempDir dir;
    const std::string log = (dir / "junk.jsonl").string();
    std::string junk;
    for (int i = 0; i < 1000; ++i) junk += Bytes(50, static_cast<unsigned>(i)) + "\n";
    WriteFile(dir / "junk.jsonl", junk);
    const ToolRun r = RunTool({"--log", log, "--json", "log"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json::array());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 11) << r.err;
    EXPECT_NE(r.err.find("lines of " + log + " are not records and were skipped"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace ncferry::testing
