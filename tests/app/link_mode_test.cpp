// Switching between the serial link and the network with the two radio buttons.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/form1.h"
#include "app_support.h"
#include "devices/gui/form3.h"

namespace ncferry::app::testing {
namespace {

using protocol::LinkMode;

TEST(LinkMode, NetThenComWritesTheFileTwiceAndEndsInCom) {
    Window w;
    const std::string image = TableImage(0, {{1, "127.0.0.1"}}, 4100);
    WriteBytes(w.TableFile(), image);
    Application& app = w.Start();
    TForm1& f = app.Form1();
    WriteCounter writes(w.dir.Path());

    f.RB2->SetChecked(true);
    EXPECT_TRUE(f.RB2->Checked());
    EXPECT_FALSE(f.RB1->Checked());
    EXPECT_TRUE(f.BitBtn9->Enabled());
    EXPECT_EQ(app.State().CurrentLinkMode(), LinkMode::Net);
    EXPECT_EQ(ReadBytes(w.TableFile())[0], '\1');
    // The switch binds the new link's settings: UDP runs with no byte time-out.
    EXPECT_EQ(app.State().engine.TimeoutMs(), 0);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 1);

    f.RB1->SetChecked(true);
    EXPECT_FALSE(f.BitBtn9->Enabled());
    EXPECT_EQ(app.State().CurrentLinkMode(), LinkMode::Com);
    EXPECT_EQ(app.State().engine.TimeoutMs(), 600);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 1);
    // Only the mode byte changed, and it is back.
    EXPECT_EQ(ReadBytes(w.TableFile()), image);

    // A click on the checked button runs nothing.
    f.RB1->SetChecked(true);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 0);
    EXPECT_TRUE(w.platform.shown.empty());
}

TEST(LinkMode, NetWithoutTheFileHoldsUntilTheNextStart) {
    Window w;
    w.Start();
    w.platform.shown.clear();
    TForm1& f = w.app->Form1();

    f.RB2->SetChecked(true);
    const auto boxes = w.platform.Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Open File Error"));
    EXPECT_EQ(boxes[0].buttons, Platform::Buttons::Ok);
    EXPECT_EQ(w.app->State().CurrentLinkMode(), LinkMode::Net);
    EXPECT_TRUE(f.BitBtn9->Enabled());
    EXPECT_FALSE(fs::exists(w.TableFile()));

    // The next start finds no stored mode and comes up in Com.
    w.Start();
    EXPECT_TRUE(w.app->Form1().RB1->Checked());
    EXPECT_EQ(w.app->State().CurrentLinkMode(), LinkMode::Com);
}

TEST(LinkMode, SetIpAddrShowsTheEditorModally) {
    Window w;
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    TForm1& f = w.Start().Form1();
    bool shownModally = false;
    w.platform.modalScripts.push_back([&](ui::Form& d) {
        shownModally = d.Visible();
        static_cast<TForm3&>(d).BitBtn2->Click();
    });

    f.BitBtn9->Click();
    const auto modals = w.platform.Of(Shown::Kind::Modal);
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].text, std::string("Form3"));
    EXPECT_TRUE(shownModally);
    // Closing it changes nothing else: the link keeps its settings.
    EXPECT_EQ(w.app->State().CurrentLinkMode(), LinkMode::Net);
    EXPECT_EQ(f.CB4->Text(), std::string("127.0.0.1"));
}

TEST(LinkMode, UdpSendErrorsAreLinesOfTheMemo) {
    Window w;
    // An address the link cannot send to.
    WriteBytes(w.TableFile(), TableImage(1, {{1, "255.255.255.255"}}));
    Application& app = w.Start();
    app.State().engine.SetLinkSettings(1, 0, 0);
    std::array<std::uint8_t, protocol::kMaxBodyLength> body{};
    std::uint16_t length = 4;
    EXPECT_EQ(app.State().engine.CommandExchange(1, length, body), protocol::result::kNoReply);
    EXPECT_TRUE(app.Form1().Memo1->Text().starts_with("网络数据发送错误:-1"));
}

}  // namespace
}  // namespace ncferry::app::testing
