// The main window as Win32 shows it: every control's native window at the place and size the
// control table gives it, inside a client area of the form's size, its caption the layer's.
#include <gtest/gtest.h>

#include "app/app_support.h"
#include "app/form1.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"

namespace ncferry::app::testing {
namespace {

class MainWindowWin32 : public ::testing::TestWithParam<bool> {};

TEST_P(MainWindowWin32, ControlsStandWhereTheTableSays) {
    Window w;
    w.options.dnc = GetParam();
    w.Start();
    TForm1& f = w.app->Form1();
    f.Show();
    AwaitInput(f);
    const HWND form = ui::win32::HwndOf(f);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, f.ClientSize().width);
    EXPECT_EQ(client.bottom, f.ClientSize().height);
    EXPECT_EQ(ui::win32::WindowText(form), ui::win32::Wide(f.Caption()));
    int checked = 0;
    for (const auto& c : f.Controls()) {
        SCOPED_TRACE(c->Name());
        const HWND hwnd = ui::win32::HwndOf(*c);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, c->Visible());
        if (!c->Visible()) continue;
        RECT r{};
        GetWindowRect(hwnd, &r);
        MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
        const ui::Rect b = c->Bounds();
        EXPECT_EQ(r.left, b.left);
        EXPECT_EQ(r.top, b.top);
        EXPECT_EQ(r.right - r.left, b.width);
        // A drop-down combo box is as tall as its font makes its field; the table's height is
        // that of the closed box.
        if (ui::win32::ClassName(hwnd) != L"ComboBox") {
            EXPECT_EQ(r.bottom - r.top, b.height);
        }
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(Dnc, MainWindowWin32, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

}  // namespace
}  // namespace ncferry::app::testing
