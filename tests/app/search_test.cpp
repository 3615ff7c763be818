// Finding the devices that answer, over the network and over the serial line, and choosing
// one of them with a double click.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "nc_window.h"

namespace ncferry::app::testing {
namespace {

using Entries = std::vector<std::pair<int, std::string>>;

Entries Loopback(std::initializer_list<int> ids) {
    Entries e;
    for (int id : ids) e.emplace_back(id, "127.0.0.1");
    return e;
}

// Devices 2 and 4 answer; the others of the range are silent.
std::unique_ptr<SimWindow> TwoAndFour(Via via, Entries entries) {
    return std::make_unique<SimWindow>(via, std::vector<std::string>{"--ids", "2,4"},
                                       std::move(entries));
}

std::vector<std::string> Devices(TForm1& f) {
    std::vector<std::string> ids;
    for (const ui::ListRow& row : f.ListView2->Rows()) {
        ids.push_back(row.texts.at(0));
        EXPECT_EQ(row.image, ui::kDeviceImage);
    }
    return ids;
}

struct SearchCase {
    const char* name;
    Via via;
    Entries entries;
    std::vector<int> asked;  // each ID once, in order
    // Each value the bar took, with the number of IDs asked by then.
    std::vector<std::pair<int, int>> progress;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, ListsTheIdsThatAnswerAndBindsTheNormalSettingsAfter) {
    const SearchCase& c = GetParam();
    auto nc = TwoAndFour(c.via, c.entries);
    TForm1& f = nc->Form();
    std::vector<std::pair<int, int>> progress;
    const auto asked = [&] {
        std::vector<int> ids;
        for (const std::string& line : nc->sim->TraceLines()) {
            const int id = ParseTrace(line).id;
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
        return ids;
    };
    // What the bar shows, step by step.
    WatchBar(*f.ProgressBar1, [&](std::int64_t value) {
        progress.emplace_back(static_cast<int>(value), static_cast<int>(asked().size()));
    });

    f.BitBtn2->Click();
    EXPECT_EQ(Devices(f), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(asked(), c.asked);
    for (const std::string& line : nc->sim->TraceLines()) {
        EXPECT_NE(line.find("text=%SearchId"), std::string::npos) << line;
    }
    EXPECT_EQ(f.ProgressBar1->Max(), 5);
    EXPECT_EQ(progress, c.progress);
    // The normal settings are back, for the current device 1.
    AppState& s = nc->State();
    EXPECT_EQ(s.CurrentDeviceId, 1);
    EXPECT_EQ(s.engine.DeviceId(), 1);
    EXPECT_EQ(s.engine.TimeoutMs(), c.via == Via::Udp ? 0 : 600);
    EXPECT_EQ(s.engine.RetryCount(), c.via == Via::Udp ? 10 : 5);
    EXPECT_TRUE(nc->Platform().shown.empty());
}

const std::vector<std::pair<int, int>> kFiveSteps = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};

INSTANTIATE_TEST_SUITE_P(
    Devices, Search,
    ::testing::Values(
        SearchCase{"Net", Via::Udp, Loopback({1, 2, 3, 4, 5}), {1, 2, 3, 4, 5}, kFiveSteps},
        // ID 3 is passed over: four steps, then the bar is set to its maximum.
        SearchCase{
            "NetEntryThreeZero",
            Via::Udp,
            {{1, "127.0.0.1"}, {2, "127.0.0.1"}, {3, "0"}, {4, "127.0.0.1"}, {5, "127.0.0.1"}},
            {1, 2, 4, 5},
            {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}}},
        // Over the serial line every silent ID is asked twice, briefly.
        SearchCase{"Serial", Via::Serial, Loopback({1}), {1, 2, 3, 4, 5}, kFiveSteps}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Search, RangesAndTexts) {
    auto nc = TwoAndFour(Via::Udp, Loopback({1, 2, 3, 4, 5}));
    TForm1& f = nc->Form();
    f.BitBtn2->Click();
    nc->Requests();

    // A bound that is no integer is refused before anything changes.
    f.Edit1->SetText(std::string("x"));
    f.BitBtn2->Click();
    const auto errors = nc->Platform().Of(Shown::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, std::string("'x' is not a valid integer value"));
    EXPECT_EQ(Devices(f).size(), 2u);
    EXPECT_EQ(nc->State().engine.RetryCount(), 10);
    EXPECT_TRUE(nc->Requests().empty());

    // Only the low 8 bits count: 258 is 2.
    f.Edit1->SetText(std::string("258"));
    f.Edit2->SetText(std::string("4"));
    f.BitBtn2->Click();
    EXPECT_EQ(nc->Requests().size(), 3u);
    EXPECT_EQ(Devices(f), (std::vector<std::string>{"2", "4"}));

    // First above last: nothing asked, the list empty, the bar full.
    f.Edit1->SetText(std::string("7"));
    f.Edit2->SetText(std::string("3"));
    f.BitBtn2->Click();
    EXPECT_TRUE(nc->Requests().empty());
    EXPECT_TRUE(Devices(f).empty());
    EXPECT_EQ(f.ProgressBar1->Position(), 3);
    EXPECT_EQ(f.ProgressBar1->Max(), 3);
}

// A double click on a found device makes it current and lists its root; the start-up does not
// run again.
TEST(Search, DoubleClickOnAFoundDeviceMakesItCurrent) {
    auto nc = TwoAndFour(Via::Udp, Loopback({1, 2, 3, 4, 5}));
    fs::create_directories(nc->Nc("4/PRG"));
    WriteBytes(nc->Nc("4/FOUR.NC"), "4");
    TForm1& f = nc->Form();
    f.BitBtn2->Click();
    nc->Requests();
    f.StatusBar1->SetPanelText(0, std::string("panel 0 as it was"));
    f.CB4->SetText(std::string("stale"));
    // The start-up would read this table again.
    WriteBytes(nc->w->TableFile(), TableImage(1, {{4, "10.9.9.9"}}));

    // With no device selected a double click does nothing.
    f.ListView2->Select({});
    Who().DoubleClickAt(*f.ListView2, {42, 402});
    EXPECT_EQ(nc->State().CurrentDeviceId, 1);
    EXPECT_TRUE(nc->Requests().empty());

    DoubleClickDevice(f, std::string("4"));
    AppState& s = nc->State();
    EXPECT_EQ(s.CurrentDeviceId, 4);
    const auto requests = nc->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].id, 4);
    EXPECT_EQ(requests[0].text, "%DirList%%\\");
    EXPECT_EQ(RowNames(f), (std::vector<std::string>{"PRG", "FOUR.NC"}));
    EXPECT_EQ(nc->Panel1(), std::string("Operation Successful"));
    EXPECT_EQ(f.CB3->Text(), std::string("4"));
    EXPECT_EQ(f.CB4->Text(), std::string("127.0.0.1"));
    EXPECT_EQ(f.StatusBar1->PanelText(0), std::string("panel 0 as it was"));
    EXPECT_EQ(f.Caption(), std::string("\\"));

    // Every later command goes to device 4.
    DoubleClickRow(f, std::string("PRG"));
    EXPECT_EQ(nc->Requests().at(0).id, 4);
}

}  // namespace
}  // namespace ncferry::app::testing
