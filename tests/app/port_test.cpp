// Choosing the serial port and its speed while the window runs.
#include <gtest/gtest.h>

#include <ostream>

#include "app/app_state.h"
#include "app/form1.h"
#include "app_support.h"
#include "support/wine.h"

namespace ncferry::app::testing {
namespace {

class PortChoice : public ::testing::Test {
  protected:
    PortChoice() : w({{5, com5.Path()}, {7, (scratch / "no-such-tty").string()}}) {}
    void SetUp() override {
        w.Start();
        w.platform.shown.clear();  // the start-up's boxes for the missing table file
        // On the screen, for a person to choose from its boxes.
        Form().Show();
        AwaitInput(Form());
    }
    TForm1& Form() { return w.app->Form1(); }
    AppState& State() { return w.app->State(); }

    // Sends one request over the serial link and returns what reached the far side.
    std::string ExchangeReaches(PseudoTerminal& far) {
        // Bytes left from earlier traffic are thrown away, so the result holds this request alone.
        far.Drain();
        State().engine.SetLinkSettings(1, 20, 1);
        std::array<std::uint8_t, protocol::kMaxBodyLength> body{};
        std::uint16_t length = 4;
        // Nothing answers at the far end, so no reply is the expected result whether the port is
        // open or not; only the returned bytes tell the two apart.
        EXPECT_EQ(State().engine.CommandExchange(1, length, body), protocol::result::kNoReply);
        return far.Drain();
    }

    // Declared before the window, whose constructor takes paths from both; they also outlive it,
    // as members are destroyed in reverse order.
    TempDir scratch;
    PseudoTerminal com5;
    Window w;
};

struct SpeedCase {
    const char* name;
    int index;
    const char* panel0;
    unsigned speed;
    // Lets a failing case print its name instead of its raw bytes.
    friend void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
};

class SpeedChoice : public PortChoice, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedChoice, ReopensAtTheChosenSpeed) {
    if (ncferry::testing::RunsUnderWine() && GetParam().speed == 7200) {
        GTEST_SKIP() << "Wine sets only the speeds Linux has a terminal constant for";
    }
    Who().ChooseItem(*Form().CB2, GetParam().index);
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string(GetParam().panel0));
    EXPECT_EQ(w.com3.Speed(), GetParam().speed);
    EXPECT_TRUE(State().serial.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedChoice,
    ::testing::Values(SpeedCase{"B9600", 12, "COM3 波特率:9600 数据位:8", 9600},
                      // The box shows 134.5; the speed table names it 134.
                      SpeedCase{"B134", 3, "COM3 波特率:134 数据位:8", 134},
                      SpeedCase{"B230400", 17, "COM3 波特率:230400 数据位:8", 230400},
                      // No terminal constant on Linux: set in bits per second.
                      SpeedCase{"B7200", 11, "COM3 波特率:7200 数据位:8", 7200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortChoice, AnotherPortOpensThereAndComThreeIsLetGo) {
    // A fast line, as the engine waits as long as a reply takes at the line's speed.
    Who().ChooseItem(*Form().CB2, 17);
    Who().ChooseItem(*Form().CB1, 4);
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("COM5 波特率:230400 数据位:8"));
    EXPECT_EQ(com5.Speed(), 230400u);
    EXPECT_EQ(ExchangeReaches(com5).substr(0, 5), ":0124");
    EXPECT_EQ(w.com3.Drain(), "");
}

TEST_F(PortChoice, APortThatDoesNotExistFailsAndExchangesGetNoReply) {
    Who().ChooseItem(*Form().CB1, 6);
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("打开COM7错误"));
    EXPECT_FALSE(State().serial.IsOpen());
    EXPECT_EQ(ExchangeReaches(w.com3), "");
    EXPECT_TRUE(w.platform.shown.empty());
}

TEST_F(PortChoice, APortThatFailsSaysWhyInPanelOne) {
    Who().ChooseItem(*Form().CB1, 6);
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("打开COM7错误"));
    EXPECT_EQ(Form().StatusBar1->PanelText(1),
              ("COM7 (" + (scratch / "no-such-tty").string() + "): no such device"));
}

TEST_F(PortChoice, TypedTextNamingAnItemUsesItAndOtherTextFails) {
    // The whole text at once, as a paste gives it.
    Who().Key(*Form().CB1, Person::Ctrl("a"));
    Who().Key(*Form().CB1, Person::Pasted("COM5"));
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("COM5 波特率:115200 数据位:8"));
    EXPECT_TRUE(State().serial.IsOpen());

    Who().Key(*Form().CB1, Person::Ctrl("a"));
    Who().Key(*Form().CB1, Person::Pasted("COM12"));
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("打开COM0错误"));
    EXPECT_FALSE(State().serial.IsOpen());

    Who().ChooseItem(*Form().CB1, 2);
    Who().Key(*Form().CB2, Person::Ctrl("a"));
    Who().Key(*Form().CB2, Person::Pasted("12345"));
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("打开COM3错误"));
}

TEST_F(PortChoice, NetModeStillReopensTheSerialPort) {
    Form().RB2->SetChecked(true);
    Who().ChooseItem(*Form().CB2, 12);
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("COM3 波特率:9600 数据位:8"));
    EXPECT_EQ(State().CurrentLinkMode(), protocol::LinkMode::Net);
}

TEST_F(PortChoice, ClosingTheWindowClosesThePort) {
    ASSERT_TRUE(State().serial.IsOpen());
    Form().Show();
    Form().BitBtn1->Click();
    EXPECT_FALSE(Form().Visible());
    EXPECT_FALSE(State().serial.IsOpen());
}

}  // namespace
}  // namespace ncferry::app::testing
