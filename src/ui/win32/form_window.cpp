#include <algorithm>

#include "ui/form.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_platform.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

constexpr wchar_t kFormProperty[] = L"NcferryForm";

bool Takes(HWND hwnd) {
    return hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

}  // namespace

const wchar_t* FormWindow::ClassName() {
    return L"NcferryForm";
}

FormWindow* FormWindow::From(HWND hwnd) {
    return hwnd ? static_cast<FormWindow*>(GetPropW(hwnd, kFormProperty)) : nullptr;
}

FormWindow::FormWindow(Win32Toolkit& kit, Form& form, bool dialog)
    : kit_(kit), form_(form), dialog_(dialog) {
    hwnd_ = CreateWindowExW(ExStyle(), ClassName(), L"", Style(), CW_USEDEFAULT, CW_USEDEFAULT, 100,
                            100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetPropW(hwnd_, kFormProperty, this);
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(kit_.AppIcon(false)));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(kit_.AppIcon(true)));
    kit_.Register(this);
}

FormWindow::~FormWindow() {
    kit_.Unregister(this);
    RemovePropW(hwnd_, kFormProperty);
    DestroyWindow(hwnd_);
}

DWORD FormWindow::Style() const {
    // A dialog's frame: no minimise or maximise, and a fixed size.
    return WS_CLIPCHILDREN | (dialog_ ? WS_POPUP | WS_CAPTION | WS_SYSMENU : WS_OVERLAPPEDWINDOW);
}

DWORD FormWindow::ExStyle() const {
    return WS_EX_CONTROLPARENT | (dialog_ ? WS_EX_DLGMODALFRAME : 0);
}

void FormWindow::SetCaption(const std::string& caption) {
    SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void FormWindow::SetBounds(const Rect& b) {
    RECT r{b.left, b.top, b.Right(), b.Bottom()};
    AdjustWindowRectEx(&r, Style(), FALSE, ExStyle());
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect FormWindow::Bounds() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    return {origin.x, origin.y, client.right, client.bottom};
}

void FormWindow::SetMinimumSize(Size size) {
    minimum_ = size;
}

void FormWindow::SetFont(const Font&) {}

void FormWindow::SetVisible(bool visible) {
    const bool was = IsWindowVisible(hwnd_) != FALSE;
    if (was == visible) return;
    ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
    if (visible) {
        if (!GetFocus() || !IsChild(hwnd_, GetFocus())) FocusFirst();
        form_.Shown();
    }
}

bool FormWindow::Visible() const {
    return IsWindowVisible(hwnd_) != FALSE;
}

void FormWindow::Activate() {
    if (!IsWindowVisible(hwnd_)) return;
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    if (!GetFocus() || !IsChild(hwnd_, GetFocus())) FocusFirst();
}

void FormWindow::Repaint() {
    RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void FormWindow::SetTabOrder(const std::vector<Control*>& order) {
    tabOrder_ = order;
}

void FormWindow::FocusFirst() {
    for (Control* control : tabOrder_) {
        const HWND hwnd = HwndOf(*control);
        if (Takes(hwnd)) {
            ::SetFocus(hwnd);
            return;
        }
    }
}

void FormWindow::Tab(bool backwards) {
    std::vector<Control*> stops;
    int current = -1;
    for (Control* control : tabOrder_) {
        if (!Takes(HwndOf(*control))) continue;
        if (control->Focused()) current = static_cast<int>(stops.size());
        stops.push_back(control);
    }
    if (stops.empty()) return;
    const int n = static_cast<int>(stops.size());
    const int next =
        current < 0 ? (backwards ? n - 1 : 0) : (current + (backwards ? n - 1 : 1)) % n;
    Control& control = *stops[static_cast<std::size_t>(next)];
    control.SetFocus();
    // As a dialog offers an edit it tabs into: its text selected.
    if (control.Kind() == ControlKind::Edit) SendMessageW(HwndOf(control), EM_SETSEL, 0, -1);
}

int FormWindow::RunModal() {
    Win32Platform& platform = kit_.Modal();
    OpenModal modal;
    modal.kind = OpenModal::Kind::Form;
    modal.caption = form_.Caption();
    modal.form = &form_;
    modal.inputBox = platform.IsInputBox(&form_);
    if (modal.inputBox) modal.kind = OpenModal::Kind::Input;
    modal.window = hwnd_;
    const HWND previous = GetActiveWindow();
    const std::vector<HWND> disabled = platform.DisableOthers(hwnd_);
    ++modalRuns_;
    modalEnded_ = false;
    modalResult_ = kModalNone;
    SetVisible(true);
    Activate();
    // Painted before a person's answer can reach it.
    UpdateWindow(hwnd_);
    platform.Opened(modal);
    // The form's own loop, until its run ends (or the form is hidden some other way).
    while (!modalEnded_ && IsWindowVisible(hwnd_)) kit_.PumpOne(INFINITE);
    platform.Closed(modal);
    Win32Platform::EnableAgain(disabled);
    --modalRuns_;
    if (previous && previous != hwnd_ && IsWindow(previous)) SetActiveWindow(previous);
    return modalEnded_ ? modalResult_ : kModalCancel;
}

void FormWindow::EndModal(int result) {
    modalEnded_ = true;
    modalResult_ = result;
    PostMessageW(kit_.MessageWindow(), WM_NULL, 0, 0);
}

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (FormWindow* self = From(hwnd)) {
        return Win32Toolkit::Guarded([&] { return self->Handle(msg, wp, lp); });
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT FormWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (ControlWindow* control = ControlWindow::From(reinterpret_cast<HWND>(lp))) {
                control->OnCommand(HIWORD(wp));
                return 0;
            }
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lp);
            if (ControlWindow* control = ControlWindow::From(header->hwndFrom)) {
                LRESULT result = 0;
                if (control->OnNotify(header, result)) return result;
            }
            break;
        }
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (ControlWindow* control = ControlWindow::From(item->hwndItem)) {
                if (control->OnDrawItem(item)) return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            if (ControlWindow* control = ControlWindow::From(reinterpret_cast<HWND>(lp))) {
                if (HBRUSH brush = control->OnColor(reinterpret_cast<HDC>(wp))) {
                    return reinterpret_cast<LRESULT>(brush);
                }
            }
            break;
        case WM_SIZE: {
            const Size size{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            if (wp == SIZE_MINIMIZED) return 0;
            for (const auto& control : form_.Controls()) {
                if (control->HasPeer()) {
                    dynamic_cast<ControlWindow&>(control->Peer())
                        .FormResized(size.width, size.height);
                }
            }
            if (size == clientSize_) return 0;
            clientSize_ = size;
            form_.Resized();
            return 0;
        }
        case WM_GETMINMAXINFO: {
            if (minimum_.width <= 0 && minimum_.height <= 0) break;
            RECT r{0, 0, minimum_.width, minimum_.height};
            AdjustWindowRectEx(&r, Style(), FALSE, ExStyle());
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
            return 0;
        }
        case WM_CLOSE:
            // The close box, Alt+F4 and the system's close all come here; the layer's close
            // sequence decides, and refuses while the window talks to the NC.
            form_.PersonClose();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd_, &ps);
            EndPaint(hwnd_, &ps);
            form_.Painted();
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
            } else if (Takes(lastFocus_) && IsChild(hwnd_, lastFocus_)) {
                ::SetFocus(lastFocus_);
            } else {
                FocusFirst();
            }
            return 0;
        case WM_ENTERIDLE:
            if (wp == MSGF_MENU && kit_.OpenMenu()) {
                if (LoopObserver* observer = kit_.Observer()) observer->MenuOpened(kit_.OpenMenu());
            }
            return 0;
        case WM_MENUSELECT:
            if (LoopObserver* observer = kit_.Observer(); observer && kit_.OpenMenu()) {
                const bool none = HIWORD(wp) == 0xFFFF && lp == 0;
                observer->MenuSelected(kit_.OpenMenu(), none || (HIWORD(wp) & MF_SEPARATOR)
                                                            ? -1
                                                            : static_cast<int>(LOWORD(wp)) - 1);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

// --- menus and timers

MenuWindow::MenuWindow(Win32Toolkit& kit, PopupMenu& menu)
    : kit_(kit), popup_(menu), menu_(CreatePopupMenu()) {}

MenuWindow::~MenuWindow() {
    alive_.reset();
    DestroyMenu(menu_);
}

void MenuWindow::SetItems(const std::vector<const MenuItem*>& items) {
    while (GetMenuItemCount(menu_) > 0) DeleteMenu(menu_, 0, MF_BYPOSITION);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = *items[i];
        if (item.separator) {
            AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu_, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), i + 1,
                        Wide(item.caption).c_str());
        }
    }
}

void MenuWindow::Popup(Control& over, Point at) {
    // The menu's own loop runs once the handler that opens it has returned and what is
    // queued has been handled: the call returns at once.
    POINT screen{static_cast<LONG>(at.x), static_cast<LONG>(at.y)};
    ClientToScreen(HwndOf(over), &screen);
    const HWND owner = HwndOf(over.Owner());
    kit_.MenuRequested();
    Win32Toolkit* kit = &kit_;
    kit_.Defer(
        [this, kit, alive = std::weak_ptr<bool>(alive_), screen, owner] {
            if (!alive.lock() || !IsWindow(owner)) {
                kit->MenuRunning(nullptr);
                return;
            }
            kit->MenuRunning(menu_);
            SetForegroundWindow(owner);
            const auto chosen = static_cast<int>(TrackPopupMenuEx(
                menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                screen.y, owner, nullptr));
            kit->MenuEnded();
            PostMessageW(owner, WM_NULL, 0, 0);
            if (alive.lock() && chosen > 0) popup_.PersonChose(chosen - 1);
        },
        1);
}

void TimerWindow::Start(int intervalMs, bool singleShot) {
    Stop();
    singleShot_ = singleShot;
    id_ = kit_.StartTimer(this, intervalMs);
}

void TimerWindow::Stop() {
    if (id_) kit_.StopTimer(id_);
    id_ = 0;
}

void TimerWindow::Fire() {
    if (singleShot_) Stop();
    timer_.Elapsed();
}

}  // namespace ncferry::ui::win32
