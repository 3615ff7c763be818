// The window tests on the Win32 backend: real windows and common controls under Wine, the
// system's modal pieces, and a person whose presses and keys are posted to the windows under
// them; the NC is the Linux simulator, run by the host program.
#include <gtest/gtest.h>

#include <memory>

#include "app/app_support.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_shots.h"

namespace ncferry::app::testing {

namespace {

ui::win32::Win32Toolkit& Win32Kit() {
    return static_cast<ui::win32::Win32Toolkit&>(Kit());
}

// Watches the messages a control is sent, for as long as the control lives.
class Watch {
  public:
    Watch(HWND hwnd, UINT first, UINT last, std::function<void()> seen)
        : first_(first), last_(last), seen_(std::move(seen)) {
        SetWindowSubclass(hwnd, Proc, reinterpret_cast<UINT_PTR>(this),
                          reinterpret_cast<DWORD_PTR>(this));
    }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                 DWORD_PTR data) {
        auto* self = reinterpret_cast<Watch*>(data);
        const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        if (msg == WM_NCDESTROY) {
            RemoveWindowSubclass(hwnd, Proc, id);
            delete self;
        } else if (msg == self->first_ || msg == self->last_) {
            self->seen_();
        }
        return result;
    }

    UINT first_;
    UINT last_;
    std::function<void()> seen_;
};

}  // namespace

ui::contract::BackendFactory ProgramBackend() {
    return ui::win32::testing::Win32Backend();
}

void AwaitInput(ui::Form& form) {
    const HWND hwnd = ui::win32::HwndOf(form);
    EXPECT_TRUE(Who().PumpUntil([hwnd] {
        return IsWindowVisible(hwnd) && GetActiveWindow() == hwnd;
    })) << form.Name();
}

bool ModalOpen() {
    return Win32Kit().Modal().ModalOpen();
}

void WatchBar(ui::ProgressBar& bar, std::function<void(std::int64_t value)> changed) {
    // The layer holds the value it set (the native bar may show it scaled); a position set
    // again is no change.
    new Watch(ui::win32::HwndOf(bar), PBM_SETPOS, PBM_SETPOS,
              [&bar, last = bar.Position(), changed = std::move(changed)]() mutable {
                  if (bar.Position() == last) return;
                  last = bar.Position();
                  changed(last);
              });
}

void WatchMemo(ui::Memo& memo, std::function<void()> changed) {
    new Watch(ui::win32::HwndOf(memo), WM_SETTEXT, EM_REPLACESEL, std::move(changed));
}

bool UndoKept(const ui::Memo& memo) {
    const auto* peer = dynamic_cast<const ui::win32::MemoWindow*>(
        ui::win32::ControlWindow::From(ui::win32::HwndOf(memo)));
    return peer != nullptr && peer->UndoEnabled();
}

bool OnScreen(const ui::Control& control) {
    return IsWindowVisible(ui::win32::HwndOf(control)) != FALSE;
}

bool OnScreen(const ui::Form& form) {
    return IsWindowVisible(ui::win32::HwndOf(form)) != FALSE;
}

void DragFrame(ui::Form& form, int width, int height) {
    // What the frame's drag ends with: the outer size around that client area, and the sizing
    // messages it brings.
    const HWND hwnd = ui::win32::HwndOf(form);
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Who().PumpUntil([] { return true; }, 0);
}

bool ShowsRed(const ui::StatusBar& bar, int panel) {
    auto* native = dynamic_cast<ui::win32::StatusWindow*>(&bar.Peer());
    if (native == nullptr || panel < 0) return false;
    const ui::Rect at = native->PanelRect(panel);
    const RECT area{at.left, at.top, at.Right(), at.Bottom()};
    const HWND hwnd = ui::win32::HwndOf(bar);
    // A window not shown has no pixels on the screen: shown for the look, without the
    // keyboard, and hidden again.
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    const bool hidden = !IsWindowVisible(root);
    if (hidden) ShowWindow(root, SW_SHOWNOACTIVATE);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Plainly red pixels, more than a stray edge has: the panel's text.
    const bool red = ui::win32::Shoot(hwnd).Count(area, 0xFF0000, 70) > 20;
    if (hidden) ShowWindow(root, SW_HIDE);
    return red;
}

}  // namespace ncferry::app::testing
