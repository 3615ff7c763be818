// Start-up of the window and the device box that runs it again.
#include <gtest/gtest.h>

#include <ostream>

#include "app/app_state.h"
#include "app/form1.h"
#include "app_support.h"
#include "support/sim_process.h"

namespace ncferry::app::testing {
namespace {

using Kind = Shown::Kind;
// The main window and the editor report a missing table with the same words, so one constant
// serves both boxes.
const std::string kFileErrorText =
    std::string("Can't perform one of the following file operations: Open, Seek, Read, Close.");

TEST(Startup, FirstStartWithoutTableFile) {
    Window w;
    // Made before Start, so that a write during the start-up itself is counted.
    WriteCounter writes(w.dir.Path());
    Application& app = w.Start();
    TForm1& f = app.Form1();

    // The main window's load, then the editor's Read.
    const auto boxes = w.platform.Of(Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    for (const Shown& box : boxes) {
        EXPECT_EQ(box.text, kFileErrorText);
        EXPECT_EQ(box.caption, std::string("File Error"));
        EXPECT_EQ(box.buttons, Platform::Buttons::OkCancel);
    }
    // Counts boxes of every kind: with the two messages above, a total of two means that no error,
    // modal or file dialog came as well.
    EXPECT_EQ(w.platform.shown.size(), 2u);

    EXPECT_EQ(f.CB4->Text(), std::string());
    EXPECT_TRUE(f.RB1->Checked());
    EXPECT_FALSE(f.RB2->Checked());
    EXPECT_FALSE(f.BitBtn9->Enabled());
    EXPECT_EQ(app.State().CurrentLinkMode(), protocol::LinkMode::Com);
    EXPECT_EQ(f.Label1->Caption(), std::string("%DirList%%\\"));
    EXPECT_EQ(f.Caption(), std::string("\\"));
    EXPECT_EQ(app.State().directory.SelectedFileName(), "");

    // Fatal on a wrong size, because the loop below indexes up to 99. Index i holds ID i + 1, so 0
    // is "1" and 99 is "100".
    ASSERT_EQ(f.CB3->Items().size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(f.CB3->Items()[i], std::to_string(i + 1));
    EXPECT_EQ(f.CB3->Text(), std::string("1"));

    EXPECT_EQ(app.State().CurrentDeviceId, 1);
    EXPECT_EQ(app.State().engine.DeviceId(), 1);
    EXPECT_EQ(app.State().engine.TimeoutMs(), 600);
    EXPECT_EQ(app.State().engine.RetryCount(), 5);
    EXPECT_EQ(f.IdUDPClient1.Port, 2232);
    EXPECT_EQ(f.IdUDPClient1.BufferSize, 1024000);
    EXPECT_TRUE(f.IdUDPClient1.Active);

    // Nothing is ever created: saving needs the file to exist.
    EXPECT_FALSE(fs::exists(w.TableFile()));
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 0);
    EXPECT_EQ(w.com3.Speed(), 115200u);
}

struct PortCase {
    const char* name;
    bool portExists;
    const char* panel0;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }
};

class StartupPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(StartupPort, PanelZeroTellsWhetherComThreeOpened) {
    Window w;
    // The replacement path lies in the test's own directory, where nothing has that name, so
    // opening fails whatever ports the machine has. It must be set before Start, which opens the
    // port.
    if (!GetParam().portExists) w.options.comPaths = {{3, (w.dir / "no-such-tty").string()}};
    TForm1& f = w.Start().Form1();
    EXPECT_EQ(f.StatusBar1->PanelText(0), std::string(GetParam().panel0));
    EXPECT_EQ(w.app->State().serial.IsOpen(), GetParam().portExists);
}

// The lambda's result becomes part of the test name, so each case name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ports, StartupPort,
                         ::testing::Values(PortCase{"Opens", true, "COM3 BaudRate:115200 Data:8"},
                                           PortCase{"Missing", false, "OPEN COM3 Error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, StoredNetModeChecksNetAndWritesTheFileOnce) {
    Window w;
    const std::string image = TableImage(1, {{1, "127.0.0.1"}, {2, "10.1.1.2"}}, 5000);
    // Written before the counter exists, so the one write expected below is the start-up's own and
    // not this one.
    WriteBytes(w.TableFile(), image);
    WriteCounter writes(w.dir.Path());
    Application& app = w.Start();
    TForm1& f = app.Form1();

    EXPECT_TRUE(w.platform.shown.empty());
    EXPECT_TRUE(f.RB2->Checked());
    EXPECT_FALSE(f.RB1->Checked());
    EXPECT_TRUE(f.BitBtn9->Enabled());
    EXPECT_EQ(app.State().CurrentLinkMode(), protocol::LinkMode::Net);
    EXPECT_EQ(app.State().engine.TimeoutMs(), 0);
    // At start-up the link changes the timeout (0 here, 600 over the serial line) but not the
    // retries. After a network search the count is 10, as search_test.cpp expects.
    EXPECT_EQ(app.State().engine.RetryCount(), 5);
    EXPECT_EQ(f.CB4->Text(), std::string("127.0.0.1"));
    // The content check below cannot show that a write took place, since the bytes stay the same;
    // only the count can.
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 1);
    // Written back as it was read, the tail behind the table included.
    EXPECT_EQ(ReadBytes(w.TableFile()), image);
}

// Mode 2 must leave the same state as a start without a table file: RB1 checked, a timeout of 600
// and no write.
TEST(Startup, StoredModeNeitherComNorNetChangesNothing) {
    Window w;
    WriteBytes(w.TableFile(), TableImage(2, {{1, "127.0.0.1"}}));
    WriteCounter writes(w.dir.Path());
    Application& app = w.Start();
    TForm1& f = app.Form1();

    EXPECT_TRUE(f.RB1->Checked());
    EXPECT_FALSE(f.RB2->Checked());
    EXPECT_FALSE(f.BitBtn9->Enabled());
    EXPECT_EQ(app.State().CurrentLinkMode(), protocol::LinkMode::Com);
    EXPECT_EQ(app.State().engine.TimeoutMs(), 600);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 0);
}

TEST(Startup, NetModeReachesTheSimulatedNc) {
    // Port 0 lets the system pick a free port, which UdpPort then gives to the window. The
    // simulator is declared first so that it outlives the window that talks to it.
    ncferry::testing::SimProcess sim({"--udp", "127.0.0.1:0"});
    Window w({}, sim.UdpPort());
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    Application& app = w.Start();

    // A root listing's first request: block number 0, then the command text.
    std::array<std::uint8_t, protocol::kMaxBodyLength> body{};
    const std::string command = "%DirList%%\\";
    std::copy(command.begin(), command.end(), body.begin() + 4);
    // The body is zero-filled, so its first four bytes already are block number 0. The command's
    // 11 characters follow at offset 4, which makes the length 15.
    std::uint16_t length = static_cast<std::uint16_t>(4 + command.size());
    EXPECT_EQ(app.State().engine.CommandExchange(app.State().CurrentDeviceId, length, body), 0);
    EXPECT_TRUE(app.Form1().Memo1->Text().empty());
}

// The device box runs the start-up on each keystroke and each selection, with its text as it
// then stands.
class DeviceBox : public ::testing::Test {
  protected:
    // The table must be in place before Start reads it. IDs 1 and 12 share their first digit, so
    // typing "12" passes through two stored entries; 100 is the last valid ID.
    void SetUp() override {
        WriteBytes(w.TableFile(),
                   TableImage(0, {{1, "10.0.0.1"}, {12, "10.0.0.12"}, {100, "10.0.0.100"}}));
        w.Start();
        Form().Show();
        AwaitInput(Form());
    }
    // These accessors go through w.app, so they are valid only once SetUp has started the window.
    TForm1& Form() { return w.app->Form1(); }
    AppState& State() { return w.app->State(); }
    ui::ComboBox& Box() { return *Form().CB3; }

    Window w;
};

TEST_F(DeviceBox, TypingOneThenTwoRunsForOneAndTwelve) {
    const std::string panel0 = Form().StatusBar1->PanelText(0);
    const auto keystroke = [&](const char* key) {
        // Each run writes panel 0 afresh and sets the window caption to the root.
        Form().StatusBar1->SetPanelText(0, std::string("stale"));
        Form().SetCaption(std::string("stale"));
        Who().Type(Box(), key);
        EXPECT_EQ(Form().StatusBar1->PanelText(0), panel0);
        EXPECT_EQ(Form().Caption(), std::string("\\"));
    };

    // Selects the "1" left by the start-up, so the first key replaces it; otherwise the text would
    // become "11". The "2" is then appended and gives "12".
    Who().Key(Box(), Person::Ctrl("a"));
    keystroke("1");
    EXPECT_EQ(State().CurrentDeviceId, 1);
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.1"));
    keystroke("2");
    EXPECT_EQ(State().CurrentDeviceId, 12);
    EXPECT_EQ(State().engine.DeviceId(), 12);
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.12"));

    // Each run fills the list afresh. If it appended instead, the start and two keystrokes would
    // leave 300 items.
    EXPECT_EQ(Form().CB3->Items().size(), 100u);
    EXPECT_EQ(Form().CB3->Items()[99], std::string("100"));
    EXPECT_TRUE(w.platform.shown.empty());
}

TEST_F(DeviceBox, EachKeystrokeRereadsTheTable) {
    Retype(Box(), "1");
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.1"));
    // The first table has no entry for 10, so the address expected below can come only from a
    // second read of the file.
    WriteBytes(w.TableFile(), TableImage(0, {{1, "10.0.0.1"}, {10, "10.0.0.10"}}));
    Who().Type(Box(), "0");
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.10"));
    EXPECT_EQ(State().CurrentDeviceId, 10);
}

TEST_F(DeviceBox, SelectingFromTheListResetsToTheRoot) {
    // Moves away from the root without a request to the NC, so that the reset is visible.
    State().directory.Enter("PRG");
    // The index counts from zero: 11 is ID 12, and 99 further down is ID 100.
    Who().ChooseItem(Box(), 11);
    EXPECT_EQ(State().CurrentDeviceId, 12);
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.12"));
    EXPECT_EQ(State().directory.DirCommand(), "%DirList%%\\");
    EXPECT_EQ(State().directory.RemotePath(), "\\");
    EXPECT_EQ(Form().Label1->Caption(), std::string("%DirList%%\\"));
    EXPECT_EQ(Form().CB3->Items().size(), 100u);
    Who().ChooseItem(Box(), 99);
    EXPECT_EQ(State().CurrentDeviceId, 100);
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.100"));
}

// If SetText ran the start-up, device 12 would become current. Code relies on this: a double click
// on a found device puts its ID in the box without a second start-up.
TEST_F(DeviceBox, TextSetFromCodeRunsNothing) {
    Form().CB3->SetText(std::string("12"));
    Form().CB4->SetText(std::string("1.2.3.4"));
    EXPECT_EQ(State().CurrentDeviceId, 1);
    EXPECT_EQ(Form().CB4->Text(), std::string("1.2.3.4"));
}

struct Refusal {
    const char* name;
    const char* typed;
    const char* message;
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

// DeviceBox already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class DeviceBoxRefuses : public DeviceBox, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DeviceBoxRefuses, AndSkipsTheRestOfTheSequence) {
    // Device 12 differs from the default 1, so a fallback to the default would show. Enter has to
    // come after the choice, which resets the directory to the root.
    Who().ChooseItem(Box(), 11);
    State().directory.Enter("PRG");
    Form().StatusBar1->SetPanelText(0, std::string("untouched"));

    // The whole text at once, as a paste gives it: typed key by key, "101" would pass
    // through the valid "1" and "10".
    Who().Key(Box(), Person::Ctrl("a"));
    // An empty text cannot be pasted, so that case deletes the selection with Backspace.
    if (*GetParam().typed) {
        Who().Key(Box(), Person::Pasted(GetParam().typed));
    } else {
        Who().Key(Box(), Person::Named(ui::Key::Backspace));
    }

    const auto errors = w.platform.Of(Shown::Kind::Error);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().text, std::string(GetParam().message));
    EXPECT_EQ(State().CurrentDeviceId, 12);
    EXPECT_EQ(State().engine.DeviceId(), 12);
    EXPECT_EQ(Form().CB4->Text(), std::string("10.0.0.12"));
    // Still in PRG: the text is checked before the directory, the panel or the device is touched.
    EXPECT_EQ(State().directory.RemotePath(), "\\PRG\\");
    EXPECT_EQ(Form().StatusBar1->PanelText(0), std::string("untouched"));
    EXPECT_EQ(errors.size(), 1u);
}

// There are two kinds of refusal. A text that gives no integer, including 99999999999, which is
// too large for 32 bits, gets the first message; "0", "101" and "-5" are integers but lie outside
// 1 to 100 and get the second.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceBoxRefuses,
    ::testing::Values(Refusal{"Empty", "", "'' is not a valid integer value"},
                      Refusal{"Letters", "x", "'x' is not a valid integer value"},
                      Refusal{"Blank", " ", "' ' is not a valid integer value"},
                      Refusal{"Sign", "-", "'-' is not a valid integer value"},
                      Refusal{"TooLong", "99999999999",
                              "'99999999999' is not a valid integer value"},
                      Refusal{"Zero", "0", "'0' is not a valid device ID (1 to 100)"},
                      Refusal{"PastTable", "101", "'101' is not a valid device ID (1 to 100)"},
                      Refusal{"Negative", "-5", "'-5' is not a valid device ID (1 to 100)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
