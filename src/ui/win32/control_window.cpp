#include <algorithm>

#include "ui/form.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"
// After the Windows headers it builds on.
// clang-format off
#include <uxtheme.h>
// clang-format on

namespace ncferry::ui::win32 {

namespace {

constexpr wchar_t kPeerProperty[] = L"NcferryPeer";

// Control ids only tell a form's children apart: one counter for all.
UINT_PTR NextId() {
    static UINT_PTR next = 1000;
    return next++;
}

void ToBottom(HWND hwnd) {
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A form's group boxes lie under all its other controls, whenever those were made (a new
// control goes under the ones made before it): a box paints its inside, and what lies in it
// shows over it. A group box takes no clicks, so only the painting changes.
void SinkGroupBoxes(HWND parent) {
    std::vector<HWND> boxes;
    for (HWND w = GetTopWindow(parent); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if ((GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
            ClassName(w) == WC_BUTTONW) {
            boxes.push_back(w);
        }
    }
    for (const HWND box : boxes) ToBottom(box);
}

}  // namespace

ControlWindow::~ControlWindow() {
    if (!hwnd_) return;
    RemovePropW(hwnd_, kPeerProperty);
    if (subclassed_) RemoveWindowSubclass(hwnd_, SubclassProc, 1);
    if (!control_.ToolTip().empty()) Tip({});
    DestroyWindow(hwnd_);
}

ControlWindow* ControlWindow::From(HWND hwnd) {
    return hwnd ? static_cast<ControlWindow*>(GetPropW(hwnd, kPeerProperty)) : nullptr;
}

HWND ControlWindow::Parent() const {
    return static_cast<FormWindow&>(control_.Owner().Peer()).Hwnd();
}

void ControlWindow::Create(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                           const wchar_t* text) {
    hwnd_ = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0,
                            0, Parent(), reinterpret_cast<HMENU>(NextId()),
                            GetModuleHandleW(nullptr), nullptr);
    SetPropW(hwnd_, kPeerProperty, this);
    SinkGroupBoxes(Parent());
}

void ControlWindow::Subclass() {
    subclassed_ = SetWindowSubclass(hwnd_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK ControlWindow::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data) {
    auto* self = reinterpret_cast<ControlWindow*>(data);
    return Win32Toolkit::Guarded([&]() -> LRESULT {
        LRESULT result = 0;
        if (self->Intercept(msg, wp, lp, result)) return result;
        return DefSubclassProc(hwnd, msg, wp, lp);
    });
}

HBRUSH ControlWindow::OnColor(HDC dc) {
    if (color_ == kNoColor) return nullptr;
    ::SetTextColor(dc, RGB(color_.r, color_.g, color_.b));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return kit_.FaceBrush();
}

void ControlWindow::Place(const Rect& b) {
    MoveWindow(hwnd_, b.left, b.top, b.width, b.height, TRUE);
}

void ControlWindow::Show(bool visible) {
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void ControlWindow::Enable(bool enabled) {
    EnableWindow(hwnd_, enabled);
}

void ControlWindow::ApplyFont(const Font& font) {
    font_ = kit_.FontFor(font);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void ControlWindow::Tip(const std::string& text) {
    const HWND tips = kit_.ToolTips();
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Parent();
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (text.empty()) return;
    std::wstring wide = Wide(text);
    tool.lpszText = wide.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ControlWindow::Focus() {
    ::SetFocus(hwnd_);
}

bool ControlWindow::HasFocus() const {
    const HWND focus = GetFocus();
    return focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

void ControlWindow::PaintNow() {
    RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

Size ControlWindow::TextExtent(const std::string& text) const {
    const HDC dc = GetDC(hwnd_);
    const HGDIOBJ old =
        SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    const std::wstring wide = Wide(text.empty() ? std::string(" ") : text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    return {text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

// --- buttons

ButtonWindow::ButtonWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    const bool speed = control.Kind() == ControlKind::SpeedButton;
    Create(WC_BUTTONW, BS_PUSHBUTTON | (speed ? BS_FLAT : 0));
    // A speed button never takes the focus: its press is handled here.
    if (speed) Subclass();
}

ButtonWindow::~ButtonWindow() {
    if (glyph_) ImageList_Destroy(glyph_);
}

void ButtonWindow::SetCaption(const std::string& caption) {
    caption_ = caption;
    SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void ButtonWindow::SetGlyph(Glyph glyph) {
    BUTTON_IMAGELIST images{};
    images.himl = glyph == Glyph::None ? nullptr : MakeGlyph(glyph, 16);
    images.margin = {4, 0, 2, 0};
    images.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    SendMessageW(hwnd_, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    if (glyph_) ImageList_Destroy(glyph_);
    glyph_ = images.himl;
}

void ButtonWindow::SetDefault(bool isDefault) {
    if (control_.Kind() == ControlKind::SpeedButton) return;
    SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

Size ButtonWindow::PreferredSize() const {
    const Size text = TextExtent(caption_);
    return {text.width + 16 + (glyph_ ? 22 : 0), std::max(text.height + 10, 23)};
}

void ButtonWindow::OnCommand(WORD code) {
    if (code == BN_CLICKED && !fromCode_) static_cast<Button&>(control_).PersonClicked();
}

bool ButtonWindow::Intercept(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetCapture(hwnd_);
            SendMessageW(hwnd_, BM_SETSTATE, TRUE, 0);
            result = 0;
            return true;
        case WM_LBUTTONUP: {
            if (GetCapture() != hwnd_) return false;
            SendMessageW(hwnd_, BM_SETSTATE, FALSE, 0);
            ReleaseCapture();
            RECT r{};
            GetClientRect(hwnd_, &r);
            const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            if (PtInRect(&r, at)) static_cast<Button&>(control_).PersonClicked();
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

RadioWindow::RadioWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    // Not an automatic radio: the layer checks and unchecks, a click only asks.
    Create(WC_BUTTONW, BS_RADIOBUTTON);
}

void RadioWindow::SetCaption(const std::string& caption) {
    caption_ = caption;
    SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void RadioWindow::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

Size RadioWindow::PreferredSize() const {
    const Size text = TextExtent(caption_);
    return {text.width + GetSystemMetrics(SM_CXMENUCHECK) + 6, text.height};
}

void RadioWindow::OnCommand(WORD code) {
    if (code == BN_CLICKED && !fromCode_) static_cast<RadioButton&>(control_).PersonClicked();
}

// --- labels

LabelWindow::LabelWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    if (control.Kind() == ControlKind::GroupBox) {
        Create(WC_BUTTONW, BS_GROUPBOX);
        // The system's etched frame, as the design's separator is drawn: a theme's frame
        // leaves out its lines where the box is too low for them (the main window's is nine
        // pixels high).
        SetWindowTheme(hwnd_, L" ", L" ");
        Subclass();
    } else {
        Create(WC_STATICW, SS_LEFT | SS_NOPREFIX);
    }
    // Texts lie under every other control of the form, as the design's labels do; group boxes
    // under them.
    ToBottom(hwnd_);
    SinkGroupBoxes(Parent());
}

void LabelWindow::SetCaption(const std::string& caption) {
    caption_ = caption;
    SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void LabelWindow::SetBounds(const Rect& bounds) {
    Place(bounds);
    // The text is laid out over the whole width (wrapped where it did not fit): the part the
    // label had shown before it grew or shrank is painted anew too, not kept as it was.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

Size LabelWindow::PreferredSize() const {
    return TextExtent(caption_);
}

bool LabelWindow::Intercept(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_ERASEBKGND:
            result = 1;  // with the rest, below
            return true;
        case WM_PAINT: {
            // A group box paints its frame and caption only, leaving its inside to the form,
            // which paints nothing under its controls: the inside is the form's face here.
            // Buttons draw in their parent's device context, which no sibling cuts: the
            // controls over the box are cut out by hand, so it never paints over them.
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd_, &ps);
            for (HWND w = GetWindow(hwnd_, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
                if (!IsWindowVisible(w)) continue;
                RECT r{};
                GetWindowRect(w, &r);
                MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
                ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
            }
            auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd_), WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(hwnd_)));
            if (!brush) brush = kit_.FaceBrush();
            RECT client{};
            GetClientRect(hwnd_, &client);
            FillRect(dc, &client, brush);
            DefSubclassProc(hwnd_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
            EndPaint(hwnd_, &ps);
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

// --- edits

EditWindow::EditWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Create(WC_EDITW, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

std::string EditWindow::Text() const {
    return Narrow(WindowText(hwnd_));
}

void EditWindow::SetText(const std::string& text) {
    fromCode_ = true;
    SetWindowTextW(hwnd_, Wide(text).c_str());
    fromCode_ = false;
    // The caret after the text, where a person goes on typing.
    const int length = GetWindowTextLengthW(hwnd_);
    SendMessageW(hwnd_, EM_SETSEL, length, length);
}

void EditWindow::SetReadOnly(bool readOnly) {
    SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0);
}

void EditWindow::SetPlaceholder(const std::string& text) {
    const std::wstring wide = Wide(text);
    SendMessageW(hwnd_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
}

void EditWindow::SelectAll() {
    SendMessageW(hwnd_, EM_SETSEL, 0, -1);
}

void EditWindow::OnCommand(WORD code) {
    if (code == EN_CHANGE && !fromCode_) static_cast<Edit&>(control_).PersonChanged();
}

HBRUSH EditWindow::OnColor(HDC dc) {
    if (color_ == kNoColor) return nullptr;
    ::SetTextColor(dc, RGB(color_.r, color_.g, color_.b));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

// --- combo boxes

ComboWindow::ComboWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Make(true);
}

void ComboWindow::Make(bool editable) {
    // A combo box's style is fixed when it is made: another style is another window.
    std::wstring text;
    Rect bounds = control_.Bounds();
    if (hwnd_) {
        text = WindowText(hwnd_);
        RemovePropW(hwnd_, L"NcferryPeer");
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    editable_ = editable;
    Create(WC_COMBOBOXW,
           WS_VSCROLL | CBS_AUTOHSCROLL | (editable ? CBS_DROPDOWN : CBS_DROPDOWNLIST));
    SendMessageW(hwnd_, CB_SETMINVISIBLE, 8, 0);
    if (font_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    fromCode_ = true;
    for (const std::string& item : items_) {
        SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
    if (!text.empty()) SetWindowTextW(hwnd_, text.c_str());
    fromCode_ = false;
    if (bounds.width > 0) SetBounds(bounds);
    Show(control_.Visible());
    Enable(control_.Enabled());
}

void ComboWindow::SetBounds(const Rect& b) {
    // The window's height takes in its list's when dropped.
    MoveWindow(hwnd_, b.left, b.top, b.width, b.height + kListHeight, TRUE);
}

void ComboWindow::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    fromCode_ = true;
    const std::wstring text = WindowText(hwnd_);
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items_) {
        SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
    if (editable_) SetWindowTextW(hwnd_, text.c_str());
    fromCode_ = false;
    lastChosen_ = -1;
}

std::string ComboWindow::Text() const {
    return Narrow(WindowText(hwnd_));
}

void ComboWindow::SetText(const std::string& text) {
    const std::wstring wide = Wide(text);
    fromCode_ = true;
    const LRESULT match = SendMessageW(hwnd_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wide.c_str()));
    // The list shows the item the text names, if any; the text itself is the text given.
    SendMessageW(hwnd_, CB_SETCURSEL,
                 match == CB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(match), 0);
    if (editable_) SetWindowTextW(hwnd_, wide.c_str());
    fromCode_ = false;
    lastChosen_ = match == CB_ERR ? -1 : static_cast<int>(match);
}

void ComboWindow::SetItemIndex(int index) {
    fromCode_ = true;
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    fromCode_ = false;
    lastChosen_ = index;
}

void ComboWindow::SetEditable(bool editable) {
    if (editable != editable_) Make(editable);
}

void ComboWindow::OnCommand(WORD code) {
    if (fromCode_) return;
    switch (code) {
        case CBN_EDITCHANGE:
            lastChosen_ = -1;
            static_cast<ComboBox&>(control_).PersonChanged();
            break;
        case CBN_DROPDOWN:
            lastChosen_ = -1;
            break;
        case CBN_SELCHANGE: {
            const int index = static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
            // The list may tell of one choice more than once on its way to closing.
            if (index < 0 || index == lastChosen_) return;
            lastChosen_ = index;
            // The box's own text follows the choice only after this notification: the
            // handler reads the choice.
            if (editable_ && index < static_cast<int>(items_.size())) {
                fromCode_ = true;
                SetWindowTextW(hwnd_, Wide(items_[static_cast<std::size_t>(index)]).c_str());
                fromCode_ = false;
            }
            static_cast<ComboBox&>(control_).PersonChanged();
            break;
        }
        default:
            break;
    }
}

// --- list boxes

ListBoxWindow::ListBoxWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Create(WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE);
}

void ListBoxWindow::SetItems(const std::vector<std::string>& items) {
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBoxWindow::ItemIndex() const {
    return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
}

void ListBoxWindow::SetItemIndex(int index) {
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ListBoxWindow::OnCommand(WORD code) {
    if (code == LBN_SELCHANGE) static_cast<ListBox&>(control_).PersonClicked();
    if (code == LBN_DBLCLK) static_cast<ListBox&>(control_).PersonDoubleClicked();
}

// --- progress bars

ProgressWindow::ProgressWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Create(PROGRESS_CLASSW, PBS_SMOOTH);
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
}

void ProgressWindow::SetRange(std::int64_t minimum, std::int64_t maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    const __int128 span = static_cast<__int128>(max_) - min_;
    // An empty range is an empty bar, never a busy one.
    nativeMax_ = span == 0 ? 1 : span <= INT32_MAX ? static_cast<int>(span) : kScaledRange;
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, nativeMax_);
    shownStep_ = -1;
}

void ProgressWindow::SetPosition(std::int64_t position) {
    const __int128 span = static_cast<__int128>(max_) - min_;
    __int128 at = static_cast<__int128>(std::clamp(position, min_, max_)) - min_;
    if (span > INT32_MAX) at = at * kScaledRange / span;
    // The bar paints itself at once for each new position, which costs more than a block of
    // a transfer takes: a position is given when the bar would show it (a quarter of a pixel
    // on), and at either end.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const std::int64_t steps = 4 * std::max<std::int64_t>(client.right - client.left, 1);
    const auto step = static_cast<std::int64_t>(at * steps / nativeMax_);
    if (step == shownStep_ && at != 0 && at != nativeMax_) return;
    shownStep_ = step;
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(at)), 0);
}

void ProgressWindow::SetBounds(const Rect& bounds) {
    Place(bounds);
    shownStep_ = -1;
}

int ProgressWindow::NativePosition() const {
    return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0));
}

}  // namespace ncferry::ui::win32
