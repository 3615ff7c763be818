// The English captions over the Chinese design, and that a device change leaves them be.
#include <gtest/gtest.h>

#include <map>

#include "app/form1.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

// Every caption of the window's labels, buttons and radio buttons, and the status bar's
// panels, by control.
std::map<std::string, std::string> AllCaptions(TForm1& window) {
    // Keys are control names, so two snapshots compare control by control whatever the order of
    // the list. A control that matches none of the three casts adds no entry.
    std::map<std::string, std::string> captions;
    for (const auto& c : window.Controls()) {
        if (auto* l = dynamic_cast<ui::Label*>(c.get())) captions[c->Name()] = l->Caption();
        if (auto* b = dynamic_cast<ui::Button*>(c.get())) captions[c->Name()] = b->Caption();
        if (auto* r = dynamic_cast<ui::RadioButton*>(c.get())) captions[c->Name()] = r->Caption();
    }
    // Panels have no control name of their own, so they get keys such as "StatusBar1#0". A panel
    // added or removed then makes two snapshots differ as well.
    for (int i = 0; i < window.StatusBar1->PanelCount(); ++i) {
        captions["StatusBar1#" + std::to_string(i)] = window.StatusBar1->PanelText(i);
    }
    return captions;
}

// Returns an empty string for null or another kind of control. Since each expected text in the
// table below is non-empty, such an entry fails instead of passing unnoticed.
std::string CaptionOf(const ui::Control* c) {
    if (auto* l = dynamic_cast<const ui::Label*>(c)) return l->Caption();
    if (auto* b = dynamic_cast<const ui::Button*>(c)) return b->Caption();
    if (auto* r = dynamic_cast<const ui::RadioButton*>(c)) return r->Caption();
    return {};
}

TEST(Captions, TopRowAndButtonsAreEnglishAfterStartUp) {
    Window w;
    TForm1& f = w.Start().Form1();
    const std::pair<const ui::Control*, const char*> expected[] = {
        {f.Label2, "NCDeviceID:"},
        {f.Label7, "NCDeviceIP："},
        {f.Label3, "COM:"},
        {f.Label4, "BaudRate:"},
        {f.BitBtn10, "Save As NC File..."},
        {f.BitBtn7, "ReadNCDeviceDir"},
        {f.BitBtn8, "ReturnNCUpDir"},
        {f.BitBtn4, "SendFileToNC"},
        {f.Label5, "DeviceID"},
        {f.Label6, "To"},
        {f.BitBtn2, "SearchDeviceID"},
        // Kept in their design language.
        {f.BitBtn3, "查询NC状态"},
        {f.BitBtn5, "测试DNC加工"},
        {f.BitBtn6, "测试延时"},
        {f.BitBtn11, "启动DNC加工"},
        {f.BitBtn12, "停止DNC加工"},
        {f.RB1, "Com"},
        {f.RB2, "Net"},
        {f.BitBtn9, "SetIPaddr"},
        {f.BitBtn1, "Close"},
    };
    for (const auto& [control, text] : expected) EXPECT_EQ(CaptionOf(control), text);
    // Asserted rather than expected, because the [0] below would read out of range on an empty
    // list.
    ASSERT_EQ(f.ListView2->Columns().size(), 1u);
    EXPECT_TRUE(f.ListView2->IconStyle());
    EXPECT_EQ(f.ListView2->Columns()[0].title, "设备ID");
    EXPECT_EQ(f.ListView1->Columns().at(0).title, "File");
}

TEST(Captions, DeviceChangeLeavesEveryCaptionAsItWas) {
    Window w;
    TForm1& f = w.Start().Form1();
    // Taken before Show(), so showing the window must leave the captions alone too, not just the
    // device change.
    const auto before = AllCaptions(f);
    f.Show();
    AwaitInput(f);
    Who().ChooseItem(*f.CB3, 6);
    // Item 6 counts from zero and stands for device 7. Without this check the comparison below
    // would also pass if the choice had done nothing.
    ASSERT_EQ(w.app->State().CurrentDeviceId, 7);
    EXPECT_EQ(AllCaptions(f), before);
}

}  // namespace
}  // namespace ncferry::app::testing
