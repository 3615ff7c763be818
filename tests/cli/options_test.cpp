// The tool's command line: every option through the one table, its values checked, and each
// command's own options refused elsewhere.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ncferry::cli {
namespace {

TEST(CliOptions, ValuesAndForms) {
    Options o;
    std::string error;
    // The first call mixes the accepted forms: -rv bundles two flags, a value follows either "="
    // or as the next word, and options may stand before or after the command. After "--" even
    // "-odd" is an argument.
    ASSERT_TRUE(ParseOptions({"-rv", "--dry-run", "get", "--timeout=250", "--retries", "0", "-m",
                              "mill1", "/PRG/*.NC", "out/", "--", "-odd"},
                             o, error))
        << error;
    EXPECT_TRUE(o.recursive && o.verbose && o.dryRun);
    EXPECT_EQ(o.timeoutMs, 250);
    EXPECT_EQ(o.retries, 0);
    EXPECT_EQ(o.machine, "mill1");
    EXPECT_EQ(o.command, "get");
    // The command word and "--" itself are left out, and the rest keep their order.
    EXPECT_EQ(o.args, (std::vector<std::string>{"/PRG/*.NC", "out/", "-odd"}));

    // All three calls parse into the same o, so the expectations after each read only fields that
    // its own command line sets.
    ASSERT_TRUE(ParseOptions({"dnc", "--from-line", "2214", "--safe-z=25", "--plunge-feed", "300",
                              "--stall-after", "0", "--idle-after", "60", "--on-stall", "x", "--yes",
                              "--baud", "134.5", "BIG.NC"},
                             o, error))
        << error;
    EXPECT_EQ(o.fromLine, 2214);
    EXPECT_EQ(o.safeZ, 25.0);
    EXPECT_EQ(o.plungeFeed, 300.0);
    EXPECT_EQ(o.stallAfterMs, 0);
    // Given in seconds, kept in milliseconds: 60 becomes 60000.
    EXPECT_EQ(o.idleAfterMs, 60000);
    // The field holds an index, not a rate, and "134.5" has to give the same one as "134".
    EXPECT_EQ(o.baudIndex, BaudIndexOf("134"));

    // A lone "-" after -o is taken as its value, not as an option.
    ASSERT_TRUE(ParseOptions({"plot", "-o", "-", "--view", "iso", "--size", "300x200", "--rapid",
                              "5000", "--remote", "/PRG/A.NC"},
                             o, error))
        << error;
    EXPECT_EQ(o.output, "-");
    // Width comes first.
    EXPECT_EQ(o.size, (std::pair{300, 200}));
}

// Each row expects one exact message, so rewording an error means changing its row here. Several
// values sit just past a limit: port 0 under 1, id 101 over 100, wait 86401 over 86400, retries
// 65536 over 65535. Messages repeat the option as typed, hence separate rows for -r and
// --recursive. "--net=" has a value that is empty, while "--port" at the end has none, and the two
// are told apart.
TEST(CliOptions, Refusals) {
    const struct {
        std::vector<std::string> argv;
        const char* error;
    } cases[] = {
        {{"ls", "-x"}, "unknown option -x"},
        {{"ls", "--colour"}, "unknown option --colour"},
        {{"ls", "--json=yes"}, "--json takes no value"},
        {{"ls", "--port"}, "--port needs a value"},
        {{"ls", "--port", "0"}, "--port 0: expected 1 to 65535"},
        {{"ls", "--id", "101"}, "--id 101: expected 1 to 100"},
        {{"ls", "--baud", "9601"}, "--baud 9601: not one of the 20 speeds"},
        {{"ls", "--wait", "86401"}, "--wait 86401: expected seconds from 0 to 86400"},
        {{"ls", "--net="}, "--net needs an address or host name"},
        {{"ls", "--retries", "65536"}, "--retries 65536: expected 0 to 65535"},
        {{"dnc", "--plunge-feed", "0", "A"}, "--plunge-feed 0: expected a feed above 0, at most 1000000"},
        {{"dnc", "--safe-z", "high", "A"}, "--safe-z high: expected a number"},
        {{"plot", "--size", "10x10", "A"}, "--size 10x10: expected WIDTHxHEIGHT in pixels, 16 to 20000 each"},
        {{"plot", "--view", "top", "A"}, "--view top: expected xy, xz, yz or iso"},
        {{"ls", "-r"}, "-r does not go with ls"},
        {{"ls", "--recursive"}, "--recursive does not go with ls"},
        {{"get", "--idle-after", "5", "A"}, "--idle-after does not go with get"},
        {{"get", "-o", "x", "A"}, "-o does not go with get"},
        {{"mkdir", "--dry-run", "/A"}, "--dry-run does not go with mkdir"},
        {{"--net", "a", "--serial", "b", "ls"}, "--net, --serial and --machine exclude each other"},
        {{}, "no command given"},
        {{"state", "x"}, "state: wrong number of arguments"},
        {{"fly"}, "unknown command fly"},
        {{"machines", "export", "x"}, "machines: expected no arguments, or import FILE"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so nothing parsed or reported earlier can affect the next.
        Options o;
        std::string error;
        // EXPECT rather than ASSERT lets the remaining rows run after a failure; the streamed
        // message tells which row it was.
        EXPECT_FALSE(ParseOptions(c.argv, o, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace ncferry::cli
