// The English captions over the Chinese design, and that a device change leaves them be.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <map>

#include "app/form1.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

// Keys hold widget addresses, so two maps can be compared only within one run and for the same
// window. Labels also carry their object name, which tells them apart in a failure message; a
// button shows its address alone.
std::map<QString, QString> AllCaptions(QWidget& window) {
    std::map<QString, QString> captions;
    for (QLabel* l : window.findChildren<QLabel*>())
        captions[l->objectName() + "#" + QString::number(reinterpret_cast<quintptr>(l))] =
            l->text();
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        captions[QString::number(reinterpret_cast<quintptr>(b))] = b->text();
    return captions;
}

TEST(Captions, TopRowAndButtonsAreEnglishAfterStartUp) {
    Window w;
    TForm1& f = w.Start().Form1();
    // The pairs hold plain QWidget pointers because labels and buttons share no base class with
    // text().
    const std::pair<QWidget*, const char*> expected[] = {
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
    for (const auto& [widget, text] : expected) {
        // An entry that is not a label is taken for a button. Adding a widget of any other kind to
        // the table would dereference a null pointer here.
        const QString shown = qobject_cast<QLabel*>(widget)
                                  ? qobject_cast<QLabel*>(widget)->text()
                                  : qobject_cast<QAbstractButton*>(widget)->text();
        EXPECT_EQ(shown, QString::fromUtf8(text));
    }
    EXPECT_EQ(f.ListView2->ColumnTitle(), QStringLiteral("设备ID"));
    EXPECT_EQ(f.ListView1->headerItem()->text(0), QStringLiteral("File"));
}

TEST(Captions, DeviceChangeLeavesEveryCaptionAsItWas) {
    Window w;
    TForm1& f = w.Start().Form1();
    const auto before = AllCaptions(f);
    SelectItem(f.CB3, 6);
    // Index 6 counts from zero and gives device 7. Without this check the test would also pass if
    // the selection had changed no device at all.
    ASSERT_EQ(w.app->State().CurrentDeviceId, 7);
    EXPECT_EQ(AllCaptions(f), before);
}

}  // namespace
}  // namespace ncferry::app::testing
