#include "sim/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ncferry::sim {
namespace {

struct OptionCase {
    const char* name;
    std::vector<std::string_view> args;
    bool ok;
    std::function<void(const SimOptions&)> check;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) {
    const auto& c = GetParam();
    SimOptions options;
    std::string error;
    ASSERT_EQ(ParseOptions(c.args, options, error), c.ok) << error;
    if (c.ok && c.check) c.check(options);
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimOptions, Options,
    ::testing::Values(
        OptionCase{"NoLinkMeansUdp502",
                   {},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_TRUE(o.udp);
                       EXPECT_FALSE(o.pty);
                       EXPECT_EQ(o.udpAddress, "127.0.0.1");
                       EXPECT_EQ(o.udpPort, 502);
                       EXPECT_EQ(o.nc.ids, std::vector<std::uint8_t>{1});
                       EXPECT_TRUE(o.nc.root.empty());
                   }},
        OptionCase{"PtyAlone",
                   {"--pty"},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_TRUE(o.pty);
                       EXPECT_FALSE(o.udp);
                   }},
        OptionCase{"BothLinks",
                   {"--udp", "127.0.0.1:0", "--pty"},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_TRUE(o.udp && o.pty);
                       EXPECT_EQ(o.udpPort, 0);
                   }},
        OptionCase{"SerialWithBaudAndEqualsForm",
                   {"--serial=/dev/ttyS0", "--baud", "9600"},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_EQ(o.serialDevice, "/dev/ttyS0");
                       EXPECT_EQ(o.baud, 9600u);
                       EXPECT_FALSE(o.udp);
                   }},
        OptionCase{"TheNc",
                   {"--root",        "/tmp/nc",
                    "--ids",         "1,2,4",
                    "--dnc-pace",    "50",
                    "--abnormal",    "3:-7",
                    "--state",       "000102030405060708090A0B0C0D0E0F10",
                    "--seed",        "99",
                    "--fault",       "drop:0.5",
                    "--fault",       "lrc@4",
                    "--fault-delay", "800",
                    "--dnc-hold",    "5",
                    "--silent-from", "12",
                    "--trace",       "t.txt",
                    "--dnc-out",     "d.txt"},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_EQ(o.nc.root, "/tmp/nc");
                       EXPECT_EQ(o.nc.ids, (std::vector<std::uint8_t>{1, 2, 4}));
                       EXPECT_EQ(o.nc.dnc.paceMs, 50u);
                       ASSERT_TRUE(o.nc.dnc.abnormal);
                       EXPECT_EQ(o.nc.dnc.abnormal->block, 3u);
                       EXPECT_EQ(o.nc.dnc.abnormal->code, -7);
                       EXPECT_EQ(o.nc.state.size(), 17u);
                       EXPECT_EQ(o.nc.state[10], 0x0A);
                       EXPECT_EQ(o.nc.seed, 99u);
                       ASSERT_EQ(o.nc.faults.size(), 2u);
                       EXPECT_EQ(o.nc.faults[1].atRequest, 4u);
                       EXPECT_EQ(o.nc.faultDelayMs, 800u);
                       EXPECT_EQ(o.nc.dnc.holdFrom, 5u);
                       EXPECT_EQ(o.nc.silentFrom, 12u);
                       EXPECT_EQ(o.tracePath, "t.txt");
                       EXPECT_EQ(o.dncOutPath, "d.txt");
                   }},
        OptionCase{"Help", {"--help"}, true, [](const SimOptions& o) { EXPECT_TRUE(o.help); }},
        OptionCase{"PtyAndSerial", {"--pty", "--serial", "/dev/ttyS0"}, false, nullptr},
        OptionCase{"BaudWithoutSerial", {"--baud", "9600"}, false, nullptr},
        OptionCase{"UdpWithoutPort", {"--udp", "127.0.0.1"}, false, nullptr},
        OptionCase{"UdpHostName", {"--udp", "localhost:502"}, false, nullptr},
        OptionCase{"UdpPortTooLarge", {"--udp", "127.0.0.1:70000"}, false, nullptr},
        OptionCase{"IdTooLarge", {"--ids", "1,256"}, false, nullptr},
        OptionCase{"IdTwice", {"--ids", "1,1"}, false, nullptr},
        OptionCase{"IdsEmpty", {"--ids", ""}, false, nullptr},
        OptionCase{"StateTooShort", {"--state", "00010203"}, false, nullptr},
        OptionCase{"StateNotHex", {"--state", "ZZ0102030405060708090A0B0C0D0E0F"}, false, nullptr},
        OptionCase{"AbnormalBlockZero", {"--abnormal", "0:5"}, false, nullptr},
        OptionCase{"HoldFromZero", {"--dnc-hold", "0"}, false, nullptr},
        OptionCase{"SilentFromZero", {"--silent-from", "0"}, false, nullptr},
        OptionCase{"BadFault", {"--fault", "melt:0.5"}, false, nullptr},
        OptionCase{"MissingValue", {"--root"}, false, nullptr},
        OptionCase{"Unknown", {"--turbo"}, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimOptions, HelpListsEveryFaultKind) {
    const std::string help = HelpText();
    for (const FaultKindInfo& kind : FaultKinds()) {
        EXPECT_NE(help.find("  " + std::string(kind.name) + " "), std::string::npos) << kind.name;
    }
    EXPECT_NE(help.find("udp ADDRESS:PORT"), std::string::npos);
}

}  // namespace
}  // namespace ncferry::sim
