/*
 * Feeds argument lists to ParseOptions and checks what comes out. A table of cases drives one
 * parameterised test: a case gives its arguments, whether they must be accepted and, if so, a
 * function that inspects the SimOptions filled in. Each case parses into a fresh object, so an
 * empty argument list shows the defaults. Two further tests hold HelpText against the table of
 * fault kinds and against a hand-kept list of switches.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ncferry::sim {
namespace {

// The arguments are views, so the text behind them must live until the test has run; string
// literals do, and so do the constants below. `check` may be null, as it is in the refused cases.
struct OptionCase {
    const char* name;
    std::vector<std::string_view> args;
    bool ok;
    std::function<void(const SimOptions&)> check;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

// State records as hex digits.
const std::string kState247(247 * 2, '0');
// Two digits a byte, so 17 bytes, one more than the default record. Both strings stand at
// namespace scope because cases keep views of their c_str(); a temporary would leave those
// dangling.
const std::string kState17(17 * 2, '0');

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) {
    const auto& c = GetParam();
    SimOptions options;
    std::string error;
    // ASSERT ends the test on an unexpected outcome, so `check` does not look at options that a
    // failed parse left behind.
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
                       // With no link named, UDP on the loopback address is switched on. Naming
                       // another link takes this default away, so having both needs --udp beside
                       // --pty, as the next cases show.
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
                       // A serial line replaces the UDP default just as --pty does. This case also
                       // covers both ways to give a value: after an equals sign, or as the next
                       // argument.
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
                       // 3:-7 splits at the colon into a block number and a signed code.
                       EXPECT_EQ(o.nc.dnc.abnormal->code, -7);
                       // 34 hex digits give 17 bytes. Each byte's value equals its index, so 0x0A
                       // at index 10 shows that the digits were paired from the start and that
                       // letters were read.
                       EXPECT_EQ(o.nc.state.size(), 17u);
                       EXPECT_EQ(o.nc.state[10], 0x0A);
                       EXPECT_EQ(o.nc.seed, 99u);
                       // Repeated --fault switches add up in the order given. drop:0.5 takes a
                       // probability and lrc@4 a request number, so the 4 belongs to the second
                       // rule.
                       ASSERT_EQ(o.nc.faults.size(), 2u);
                       EXPECT_EQ(o.nc.faults[1].atRequest, 4u);
                       EXPECT_EQ(o.nc.faultDelayMs, 800u);
                       EXPECT_EQ(o.nc.dnc.holdFrom, 5u);
                       EXPECT_EQ(o.nc.silentFrom, 12u);
                       EXPECT_EQ(o.tracePath, "t.txt");
                       EXPECT_EQ(o.dncOutPath, "d.txt");
                   }},
        OptionCase{"DefaultRepliesAreTheFriendliest",
                   {},
                   true,
                   [](const SimOptions& o) {
                       const ReplyStyle& r = o.nc.replies;
                       EXPECT_EQ(r.writeReply, WriteReplyKind::Echo);
                       EXPECT_EQ(r.dncHeaderReply, DncHeaderReplyKind::Echo);
                       EXPECT_FALSE(r.dncLastEcho);
                       for (const BlockCut* cut : {&r.fileCut, &r.listingCut, &r.stateCut}) {
                           EXPECT_EQ(cut->kind, BlockCut::Kind::Fixed);
                           EXPECT_EQ(cut->size, 246u);
                       }
                       EXPECT_EQ(r.emptyCount, 0);
                   }},
        OptionCase{"RepliesOfTheirOwn",
                   {"--write-reply", "text", "--dnc-header-reply", "other", "--dnc-last-echo",
                    "0x0FFFFFFE", "--empty-count=-1"},
                   true,
                   [](const SimOptions& o) {
                       const ReplyStyle& r = o.nc.replies;
                       EXPECT_EQ(r.writeReply, WriteReplyKind::Text);
                       EXPECT_EQ(r.dncHeaderReply, DncHeaderReplyKind::Other);
                       // The prefix 0x selects hexadecimal; the next case gives the same switch a
                       // decimal 7. The value has 32 bits: 4294967296, one past the top, is
                       // refused below.
                       EXPECT_EQ(r.dncLastEcho, 0x0FFFFFFEu);
                       EXPECT_EQ(r.emptyCount, -1);
                   }},
        OptionCase{"WriteRepliesEmptyAndZeros",
                   {"--write-reply", "empty", "--write-reply", "zeros", "--dnc-last-echo", "7"},
                   true,
                   [](const SimOptions& o) {
                       EXPECT_EQ(o.nc.replies.writeReply, WriteReplyKind::Zeros);  // the last
                       EXPECT_EQ(o.nc.replies.dncLastEcho, 7u);
                   }},
        OptionCase{"ReadBlockCutsEveryRead",
                   {"--read-block", "10"},
                   true,
                   [](const SimOptions& o) {
                       const ReplyStyle& r = o.nc.replies;
                       for (const BlockCut* cut : {&r.fileCut, &r.listingCut, &r.stateCut}) {
                           EXPECT_EQ(cut->kind, BlockCut::Kind::Fixed);
                           EXPECT_EQ(cut->size, 10u);
                       }
                   }},
        // Whatever the order, the listing's and the state's own switches win.
        OptionCase{"ListingRecordsAndStateBlocksWinOverReadBlock",
                   {"--listing-records", "12", "--state-blocks", "10,6", "--read-block", "1"},
                   true,
                   [](const SimOptions& o) {
                       const ReplyStyle& r = o.nc.replies;
                       // --read-block comes last on this command line and still reaches the files
                       // alone, so a later switch must not simply overwrite an earlier one.
                       EXPECT_EQ(r.fileCut.size, 1u);
                       EXPECT_EQ(r.listingCut.kind, BlockCut::Kind::Fixed);
                       // A listing record takes 20 bytes, so 12 of them make a block of 240. 13
                       // would make 260, past the limit of 246, and are refused below.
                       EXPECT_EQ(r.listingCut.size, 240u);
                       EXPECT_EQ(r.stateCut.kind, BlockCut::Kind::Sizes);
                       // The sizes must add up to the state record: 10 + 6 = 16, the length of the
                       // default one. 10,5 falls a byte short and is refused below, as is 10,6 for
                       // a 17-byte record.
                       EXPECT_EQ(r.stateCut.sizes, (std::vector<std::uint32_t>{10, 6}));
                   }},
        OptionCase{"ReadBlockLinesIsForFilesOnly",
                   {"--read-block", "lines"},
                   true,
                   [](const SimOptions& o) {
                       const ReplyStyle& r = o.nc.replies;
                       EXPECT_EQ(r.fileCut.kind, BlockCut::Kind::Lines);
                       // Unlike a number, the word "lines" leaves listings and the state record at
                       // the default cut.
                       EXPECT_EQ(r.listingCut.size, 246u);
                       EXPECT_EQ(r.stateCut.size, 246u);
                   }},
        OptionCase{"StateBlocksFitTheGivenRecord",
                   {"--state-blocks", "246,1", "--state", kState247.c_str()},
                   true,
                   [](const SimOptions& o) {
                       // 246 + 1 = 247, the length of the record given. --state-blocks stands
                       // before --state here, so the sum can be judged only once both have been
                       // read.
                       EXPECT_EQ(o.nc.replies.stateCut.sizes, (std::vector<std::uint32_t>{246, 1}));
                   }},
        OptionCase{"ExceptionCodeSetsTheFaultsCodeAndRefusalsKeepTheirOwn",
                   {"--fault", "exception@2", "--refuse", "0xC3@1", "--fault", "exception:0.5",
                    "--refuse", "0@4", "--exception-code", "0xe0", "--fault", "drop@3"},
                   true,
                   [](const SimOptions& o) {
                       // The refusals come first, so they win at their request.
                       ASSERT_EQ(o.nc.faults.size(), 5u);
                       // Copies a rule out of the final list, which holds the two refusals in
                       // their order and then the three faults in theirs.
                       const auto at = [&](std::size_t i) { return o.nc.faults[i]; };
                       EXPECT_EQ(at(0).kind, FaultKind::Exception);
                       EXPECT_EQ(at(0).atRequest, 1u);
                       EXPECT_EQ(at(0).code, 0xC3);
                       EXPECT_EQ(at(1).atRequest, 4u);
                       // 0 is a code like the others: it must not be taken for "none given" and
                       // replaced by 0xE0.
                       EXPECT_EQ(at(1).code, 0x00);
                       EXPECT_EQ(at(2).atRequest, 2u);
                       // --exception-code follows both exception faults on the command line and
                       // still sets their code, so it has to be applied after the arguments are
                       // read.
                       EXPECT_EQ(at(2).code, 0xE0);
                       EXPECT_EQ(at(3).code, 0xE0);
                       EXPECT_EQ(at(3).probability, 0.5);
                       EXPECT_EQ(at(4).kind, FaultKind::Drop);
                   }},
        OptionCase{"ExceptionFaultKeepsBusyByDefault",
                   {"--fault", "exception@1", "--exception-code", "255", "--exception-code", "6"},
                   true,
                   [](const SimOptions& o) { EXPECT_EQ(o.nc.faults.at(0).code, 0x06); }},
        OptionCase{"Help", {"--help"}, true, [](const SimOptions& o) { EXPECT_TRUE(o.help); }},
        OptionCase{"WriteReplyUnknown", {"--write-reply", "ok"}, false, nullptr},
        OptionCase{"DncHeaderReplyUnknown", {"--dnc-header-reply", "zeros"}, false, nullptr},
        OptionCase{"DncLastEchoTooLarge", {"--dnc-last-echo", "4294967296"}, false, nullptr},
        OptionCase{"DncLastEchoNegative", {"--dnc-last-echo", "-1"}, false, nullptr},
        OptionCase{"DncLastEchoBadHex", {"--dnc-last-echo", "0x"}, false, nullptr},
        OptionCase{"ReadBlockZero", {"--read-block", "0"}, false, nullptr},
        OptionCase{"ReadBlockTooLarge", {"--read-block", "247"}, false, nullptr},
        OptionCase{"ReadBlockWords", {"--read-block", "words"}, false, nullptr},
        OptionCase{"ListingRecordsZero", {"--listing-records", "0"}, false, nullptr},
        OptionCase{"ListingRecordsPast246Bytes", {"--listing-records", "13"}, false, nullptr},
        OptionCase{"StateBlocksNotTheRecordsSize", {"--state-blocks", "10,5"}, false, nullptr},
        OptionCase{"StateBlocksOfTheDefaultSizeForALongerRecord",
                   {"--state-blocks", "10,6", "--state", kState17.c_str()},
                   false,
                   nullptr},
        OptionCase{"StateBlockEmpty", {"--state-blocks", "10,0,6"}, false, nullptr},
        OptionCase{"StateBlockTooLarge", {"--state-blocks", "247"}, false, nullptr},
        OptionCase{"StateBlocksTrailingComma", {"--state-blocks", "10,6,"}, false, nullptr},
        OptionCase{"EmptyCountPositive", {"--empty-count", "1"}, false, nullptr},
        OptionCase{"EmptyCountBeyond32Bits", {"--empty-count", "-2147483649"}, false, nullptr},
        OptionCase{"ExceptionCodeTooLarge", {"--exception-code", "0x100"}, false, nullptr},
        OptionCase{"ExceptionCodeNotANumber", {"--exception-code", "busy"}, false, nullptr},
        OptionCase{"RefuseWithoutRequest", {"--refuse", "0xC3"}, false, nullptr},
        OptionCase{"RefuseRequestZero", {"--refuse", "0xC3@0"}, false, nullptr},
        OptionCase{"RefuseCodeTooLarge", {"--refuse", "256@1"}, false, nullptr},
        OptionCase{"RefuseOneRequestTwice", {"--refuse", "1@3", "--refuse", "2@3"}, false, nullptr},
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
    // Walks the library's own table, so a fault kind added there without an entry in the help
    // fails here.
    for (const FaultKindInfo& kind : FaultKinds()) {
        // The spaces on both sides tie the name to an indented entry and to its whole length; a
        // name inside a longer word does not match.
        EXPECT_NE(help.find("  " + std::string(kind.name) + " "), std::string::npos) << kind.name;
    }
    EXPECT_NE(help.find("udp ADDRESS:PORT"), std::string::npos);
}

TEST(SimOptions, HelpExplainsEveryOption) {
    const std::string help = HelpText();
    // The usage part ends at the first blank line. Were there none, find would return npos and
    // substr would take the whole text.
    const std::string usage = help.substr(0, help.find("\n\n"));
    // This list is kept by hand: a new switch is covered only once it is added here.
    std::istringstream options(
        "--udp --pty --serial --baud --root --ids --trace --dnc-out --dnc-pace --dnc-hold "
        "--abnormal --state --silent-from --fault --seed --fault-delay --exception-code --refuse "
        "--write-reply --dnc-header-reply --dnc-last-echo --read-block --listing-records "
        "--state-blocks --empty-count");
    for (std::string option; options >> option;) {
        // The trailing space matters: without it --fault would be found in --fault-delay and
        // --state in --state-blocks. It also obliges the usage to put a space after a switch that
        // takes no value, such as --pty.
        EXPECT_NE(usage.find(option + " "), std::string::npos) << option;
        // Each has its line, but for the two the faults' heading explains.
        if (option == "--fault" || option == "--seed") continue;
        // Here the option has to open an indented line, which tells its own entry from a mention
        // inside other text.
        EXPECT_NE(help.find("\n  " + option + " "), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace ncferry::sim
