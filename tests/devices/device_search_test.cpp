/*
 * Runs the device search against a fake NC whose script decides which IDs answer, and checks what
 * goes out, what the hooks report and which engine settings remain. A request goes from
 * SearchDevices through the file service and the engine to the fake, which records it and may
 * reply. The parameterized cases cover the choice of IDs on a network link; two single tests cover
 * targets, timeouts and retries, one for each link mode, and the last covers a bound given as
 * text.
 */
#include "devices/device_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fileservice/fake_nc.h"

namespace ncferry::devices {
namespace {

using protocol::LinkMode;
using testing::FakeNc;
using testing::Request;

struct SearchCase {
    const char* name;
    int first, last;
    // The IDs expected in this order, both as requests and as steps.
    std::vector<int> asked;
};

class Search : public ::testing::TestWithParam<SearchCase> {
  protected:
    void SetUp() override {
        nc.Bind(engine);
        // Devices 2, 4 and 95 answer; any other ID stays silent.
        nc.script = [](const Request& r, FakeNc& n) {
            if (r.id == 2 || r.id == 4 || r.id == 95) n.Reply(r, {0, 0, 0, 0});
        };
        table.SetEntryText(1, "10.0.0.1");
        table.SetEntryText(2, "10.0.0.2");
        table.SetEntryText(3, "0");  // passed over
        table.SetEntryText(4, "10.0.0.4");
    }

    // Folds neighbouring requests for one ID into one entry, so IDs 1, 1, 2 give {1, 2}. Resends
    // are hidden here and must be counted through nc.requests.
    std::vector<int> AskedIds() const {
        std::vector<int> ids;
        for (const auto& r : nc.requests) {
            EXPECT_EQ(r.Text(), "%SearchId");
            if (ids.empty() || ids.back() != r.id) ids.push_back(r.id);
        }
        return ids;
    }

    protocol::TransactionEngine engine;
    FakeNc nc;
    fileservice::FileService service{engine};
    DeviceTable table;
};

TEST_P(Search, AsksEachIdBelow100NotMarkedZero) {
    const auto& c = GetParam();
    std::vector<int> found, steps;
    SearchHooks hooks;
    hooks.found = [&](std::uint8_t id) { found.push_back(id); };
    hooks.stepped = [&](std::uint8_t id) { steps.push_back(id); };
    SearchDevices(service, table, 7, LinkMode::Net, static_cast<std::uint8_t>(c.first),
                  static_cast<std::uint8_t>(c.last), hooks);
    EXPECT_EQ(AskedIds(), c.asked);
    // stepped fires for silent IDs too, found only for those that answered.
    EXPECT_EQ(steps, c.asked);
    std::vector<int> expectFound;
    for (int id : c.asked)
        if (id == 2 || id == 4 || id == 95) expectFound.push_back(id);
    EXPECT_EQ(found, expectFound);
    // UDP: one attempt per ID during the search.
    EXPECT_EQ(nc.requests.size(), c.asked.size());
}

// From 1 to 5, ID 3 drops out by its "0" entry, while 5 is asked although it has no entry; 90 to
// 150 ends at 99.
INSTANTIATE_TEST_SUITE_P(
    Devices, Search,
    ::testing::Values(SearchCase{"DesignRange", 1, 5, {1, 2, 4, 5}},
                      SearchCase{"PastTheLimit", 90, 150, {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}},
                      SearchCase{"Reversed", 7, 3, {}}, SearchCase{"FromZero", 0, 2, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchSettings, NetTargetsEachEntryAndBindsTheNormalSettingsAfter) {
    protocol::TransactionEngine engine;
    FakeNc nc;
    nc.Bind(engine, 5);
    nc.script = [](const Request& r, FakeNc& n) { n.Reply(r, {}); };
    fileservice::FileService service{engine};
    DeviceTable table;
    table.SetEntryText(1, "10.0.0.1");
    table.SetEntryText(2, "10.0.0.2");
    table.SetEntryText(9, "10.0.0.9");
    std::vector<std::pair<int, std::string>> targets;
    SearchHooks hooks;
    hooks.setTarget = [&](std::uint8_t id, const std::string& text) {
        targets.emplace_back(id, text);
    };
    SearchDevices(service, table, 9, LinkMode::Net, 1, 2, hooks);
    // The normal device 9 is targeted first and again last, though it lies outside the searched
    // range 1 to 2.
    const std::vector<std::pair<int, std::string>> want = {
        {9, "10.0.0.9"}, {1, "10.0.0.1"}, {2, "10.0.0.2"}, {9, "10.0.0.9"}};
    EXPECT_EQ(targets, want);
    EXPECT_EQ(engine.TimeoutMs(), 0);
    EXPECT_EQ(engine.RetryCount(), 10);
    EXPECT_EQ(engine.DeviceId(), 9);
}

TEST(SearchSettings, SerialSearchesWithOneResendAndRestores600And5) {
    protocol::TransactionEngine engine;
    FakeNc nc;
    nc.Bind(engine, 5);
    nc.byteMode = true;
    std::vector<std::int32_t> timeouts;
    nc.script = [&](const Request& r, FakeNc& n) {
        // Sampled while a request is out, since the normal timeout is back in place once the
        // search returns.
        timeouts.push_back(engine.TimeoutMs());
        if (r.id == 2) n.Reply(r, {});
    };
    fileservice::FileService service{engine};
    DeviceTable table;
    std::vector<int> found;
    SearchHooks hooks;
    hooks.found = [&](std::uint8_t id) { found.push_back(id); };
    SearchDevices(service, table, 1, LinkMode::Com, 1, 2, hooks);
    EXPECT_EQ(found, std::vector<int>{2});
    ASSERT_EQ(nc.requests.size(), 3u);  // two attempts for the silent ID 1, one for ID 2
    EXPECT_EQ(timeouts, (std::vector<std::int32_t>{100, 100, 100}));
    EXPECT_EQ(engine.TimeoutMs(), 600);
    EXPECT_EQ(engine.RetryCount(), 5);
}

// The value must fit a signed 32-bit integer and is then taken modulo 256: 257 gives 1, -1 gives
// 255, and 2147483648 is refused. Blanks, fractions and a doubled sign give no bound.
TEST(SearchBound, KeepsTheLowEightBitsOfADecimalInteger) {
    struct {
        const char* text;
        std::optional<int> bound;
    } const cases[] = {
        {"1", 1},           {"5", 5},    {"0", 0},    {"257", 1},          {"255", 255},
        {"-1", 255},        {"+7", 7},   {"007", 7},  {"2147483647", 255}, {"-2147483648", 0},
        {"2147483648", {}}, {"", {}},    {" 1", {}},  {"1 ", {}},          {"x", {}},
        {"-", {}},          {"+-1", {}}, {"1.5", {}}, {"99999999999", {}}};
    for (const auto& c : cases) {
        const auto got = SearchBoundFromText(c.text);
        // Ends the test on a mismatch, so *c.bound below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.bound.has_value()) << "'" << c.text << "'";
        if (got) {
            EXPECT_EQ(*got, *c.bound) << "'" << c.text << "'";
        }
    }
}

}  // namespace
}  // namespace ncferry::devices
