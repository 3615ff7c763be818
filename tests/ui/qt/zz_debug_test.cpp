/*
 * Puts two radio buttons on a form over the Qt toolkit, checks the second and then the first from
 * code, and after each step prints what both controls report next to what their native widgets
 * report. The printed lines are there to be read by eye: the layer's answer and the widget's
 * should agree, with one button on.
 */
#include <gtest/gtest.h>
#include <QRadioButton>
#include <cstdio>
#include "ui/controls.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_toolkit.h"
namespace ncferry::ui {
namespace {
const ControlSpec kControls[] = {
    {.name = "RadioButton1", .kind = ControlKind::RadioButton, .bounds = {8, 72, 80, 17}, .caption = "Serial"},
    {.name = "RadioButton2", .kind = ControlKind::RadioButton, .bounds = {96, 72, 80, 17}, .caption = "UDP"},
};
const FormSpec kForm{.name = "Form1", .caption = "Controls", .bounds = {100, 100, 400, 300}, .controls = kControls};
TEST(Debug, Radio) {
    qt::QtToolkit kit;
    Form form(kit, kForm);
    form.Show();
    auto& a = form.Get<RadioButton>("RadioButton1");
    auto& b = form.Get<RadioButton>("RadioButton2");
    b.SetChecked(true);
    // The cast is unchecked, so it relies on WidgetOf giving a QRadioButton for this kind of
    // control.
    std::printf("after b: a=%d b=%d qa=%d qb=%d\n", a.Checked(), b.Checked(), static_cast<QRadioButton*>(qt::WidgetOf(a))->isChecked(), static_cast<QRadioButton*>(qt::WidgetOf(b))->isChecked());
    a.SetChecked(true);
    std::printf("after a: a=%d b=%d qa=%d qb=%d\n", a.Checked(), b.Checked(), static_cast<QRadioButton*>(qt::WidgetOf(a))->isChecked(), static_cast<QRadioButton*>(qt::WidgetOf(b))->isChecked());
    form.Close();
    std::printf("visible %d\n", form.Visible());
}
}
}
