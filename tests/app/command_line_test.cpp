// The window's command line.
#include <gtest/gtest.h>

#include <ostream>

#include "app/options.h"

namespace ncferry::app::testing {
namespace {

// One command line with its outcome. The name becomes the test's suffix, so it must be unique and
// hold only characters GoogleTest accepts. With refused set, comPaths and ncPort are not looked
// at.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<int, std::string>> comPaths;
    std::optional<std::uint16_t> ncPort;
    bool refused;
    friend void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLine : public ::testing::TestWithParam<ArgsCase> {};

// A refusal is recognised by the string alternative of the result; its wording is not checked.
TEST_P(CommandLine, Parses) {
    const ParsedOptions parsed = ParseOptions(GetParam().args);
    if (GetParam().refused) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
        // Leaves before std::get<AppOptions>, which would throw on a result holding the string.
        return;
    }
    ASSERT_TRUE(std::holds_alternative<AppOptions>(parsed));
    const auto& options = std::get<AppOptions>(parsed);
    EXPECT_EQ(options.comPaths, GetParam().comPaths);
    EXPECT_EQ(options.ncPort, GetParam().ncPort);
    // No case names a device table, so each accepted one must end up with the default path.
    EXPECT_EQ(options.deviceTablePath, "IpAddr.dat");
}

// In "--com=1=/dev/a" the first "=" ends the option and the second ends the number, giving port 1
// and /dev/a. Further ones belong to the path, as in /dev/b=c. Repeated options add up in the
// order given. 0 and 65536 lie just outside the accepted port range, 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Args, CommandLine,
    ::testing::Values(ArgsCase{"None", {}, {}, std::nullopt, false},
                      ArgsCase{"Both",
                               {"--com", "3=/dev/ttyUSB0", "--nc-port", "5020"},
                               {{3, "/dev/ttyUSB0"}},
                               5020,
                               false},
                      ArgsCase{"InlineAndRepeated",
                               {"--com=1=/dev/a", "--com", "11=/dev/b=c", "--nc-port=502"},
                               {{1, "/dev/a"}, {11, "/dev/b=c"}},
                               502,
                               false},
                      ArgsCase{"NoNumber", {"--com", "/dev/ttyUSB0"}, {}, std::nullopt, true},
                      ArgsCase{"NoPath", {"--com", "3="}, {}, std::nullopt, true},
                      ArgsCase{"PortZero", {"--nc-port", "0"}, {}, std::nullopt, true},
                      ArgsCase{"PortTooBig", {"--nc-port", "65536"}, {}, std::nullopt, true},
                      ArgsCase{"MissingValue", {"--nc-port"}, {}, std::nullopt, true},
                      ArgsCase{"Unknown", {"--colour"}, {}, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
