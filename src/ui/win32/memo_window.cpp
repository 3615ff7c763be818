/*
 * A peer over the multi-line EDIT control that translates between two ways of counting text: the
 * layer has one character for a line break, the control has two. Text crosses through ControlText
 * and LayerText, offsets through PositionOf and UnitsOf, and the two pairs must agree on what a
 * break is. Edits reach the memo by way of Changed. Caret moves go through CaretCheck, which
 * compares the selection with the last one it reported. While undo_ is off, the control's undo
 * buffer is emptied after each reported change.
 */
#include <algorithm>

#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

// Every line break the layer's text may hold ("\r\n", "\r", "\n") as the control's CR LF.
std::wstring ControlText(const std::string& utf8) {
    const std::wstring raw = Wide(utf8);
    std::wstring out;
    // The extra room allows for about one break in 32 characters; a wrong guess costs a
    // reallocation and nothing more.
    out.reserve(raw.size() + raw.size() / 32 + 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == L'\r' || raw[i] == L'\n') {
            // The pair counts as one break, so its second half is skipped: "a\r\nb\rc" comes out
            // with two breaks, not three.
            if (raw[i] == L'\r' && i + 1 < raw.size() && raw[i + 1] == L'\n') ++i;
            out += L"\r\n";
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

// The control's text with one "\n" a break, as the layer holds it.
std::string LayerText(const std::wstring& control) {
    std::wstring out;
    out.reserve(control.size());
    for (std::size_t i = 0; i < control.size(); ++i) {
        // A lone "\r" becomes a break as well, and a lone "\n" is copied as it stands below.
        if (control[i] == L'\r') {
            if (i + 1 < control.size() && control[i + 1] == L'\n') ++i;
            out.push_back(L'\n');
        } else {
            out.push_back(control[i]);
        }
    }
    return Narrow(out);
}

}  // namespace

MemoWindow::MemoWindow(Win32Toolkit& kit, Memo& memo) : Peer(kit, memo), memo_(memo) {
    Create(WC_EDITW,
           ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
               WS_VSCROLL | WS_HSCROLL,
           WS_EX_CLIENTEDGE);
    // No limit but memory: a program's text runs to megabytes.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    // Intercept tests double clicks against this same width.
    SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(kMarginWidth, 0));
    Subclass();
}

std::size_t MemoWindow::UnitsOf(std::size_t position) const {
    // Each line before the position's ends in two characters that are one unit.
    const auto line = static_cast<std::size_t>(SendMessageW(hwnd_, EM_LINEFROMCHAR, position, 0));
    return position >= line ? position - line : 0;
}

std::size_t MemoWindow::PositionOf(std::size_t units) const {
    // The line whose start in units is the last at or before `units`: its start in the
    // control is its start in units plus one for each line before it.
    const auto lines = static_cast<std::size_t>(SendMessageW(hwnd_, EM_GETLINECOUNT, 0, 0));
    std::size_t low = 0;
    std::size_t high = lines == 0 ? 0 : lines - 1;
    while (low < high) {
        // Rounded up, so that low moves on when only two lines are left; rounded down, the loop
        // would never end.
        const std::size_t mid = (low + high + 1) / 2;
        const auto start = static_cast<std::size_t>(SendMessageW(hwnd_, EM_LINEINDEX, mid, 0));
        if (start - mid <= units) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(hwnd_));
    // Units beyond the text give its end.
    return std::min(units + low, length);
}

std::string MemoWindow::Text() const {
    return LayerText(WindowText(hwnd_));
}

void MemoWindow::SetText(const std::string& text) {
    // A multi-line EDIT sends no EN_CHANGE for a text set whole: it is told here, once.
    settingText_ = true;
    changedWhileSetting_ = false;
    SetWindowTextW(hwnd_, ControlText(text).c_str());
    settingText_ = false;
    // If the control did send EN_CHANGE, OnCommand has already passed the change on, and a second
    // call would report it twice.
    if (!changedWhileSetting_) Changed();
    if (!undo_) SendMessageW(hwnd_, EM_EMPTYUNDOBUFFER, 0, 0);
    CaretCheck(true);
}

std::size_t MemoWindow::Length() const {
    return UnitsOf(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)));
}

void MemoWindow::AtEnd(const std::wstring& text) {
    // In at the end; the selection stays where it was, with its text.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const int length = GetWindowTextLengthW(hwnd_);
    // Drawing is off while the selection goes to the end and back, so the jump isn't seen. Turning
    // it on again repaints nothing, hence the InvalidateRect.
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, EM_SETSEL, length, length);
    // With an empty selection at the end this is an insertion; undo_ tells the control whether it
    // can be undone.
    SendMessageW(hwnd_, EM_REPLACESEL, undo_, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(hwnd_, EM_SETSEL, start, end);
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MemoWindow::AppendLine(const std::string& text) {
    // The break goes before the new line and only when there is text already: "a" and then "b"
    // give "a\r\nb", with no empty line at the end.
    AtEnd((GetWindowTextLengthW(hwnd_) > 0 ? L"\r\n" : L"") + ControlText(text));
}

void MemoWindow::AppendText(const std::string& text) {
    AtEnd(ControlText(text));
}

void MemoWindow::InsertAtCaret(const std::string& text) {
    // A selection, if there is one, is replaced by the text.
    SendMessageW(hwnd_, EM_REPLACESEL, undo_, reinterpret_cast<LPARAM>(ControlText(text).c_str()));
    CaretCheck(true);
}

std::size_t MemoWindow::SelStart() const {
    DWORD start = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return UnitsOf(start);
}

std::size_t MemoWindow::SelLength() const {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // Each end is converted by itself, so a break inside the selection counts once: "b\r\nc" is
    // four characters and three units.
    return UnitsOf(end) - UnitsOf(start);
}

void MemoWindow::SetSelection(std::size_t start, std::size_t length) {
    const std::size_t from = PositionOf(start);
    // Cutting the length to the text's own keeps a huge value, meant as "to the end", from
    // overflowing the sum.
    const std::size_t to = PositionOf(start + std::min(length, Length()));
    SendMessageW(hwnd_, EM_SETSEL, from, std::max(from, to));
    CaretCheck(true);
}

void MemoWindow::SetReadOnly(bool readOnly) {
    SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0);
}

void MemoWindow::SetUndoEnabled(bool enabled) {
    undo_ = enabled;
    if (!enabled) SendMessageW(hwnd_, EM_EMPTYUNDOBUFFER, 0, 0);
}

void MemoWindow::ScrollToCaret() {
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

// Lines count from 1 here, and -1 means outside the client area or below the last line.
int MemoWindow::LineAt(Point at) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (at.x < 0 || at.y < 0 || at.x >= client.right || at.y >= client.bottom) return -1;
    const HDC dc = GetDC(hwnd_);
    // A DC from GetDC doesn't carry the control's font, so it is selected before the line height
    // is measured.
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    const int height = std::max<int>(metrics.tmHeight, 1);
    const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int line = first + static_cast<int>(at.y) / height + 1;
    const auto lines = static_cast<int>(SendMessageW(hwnd_, EM_GETLINECOUNT, 0, 0));
    return line <= lines ? line : -1;
}

void MemoWindow::OnCommand(WORD code) {
    if (code != EN_CHANGE) return;
    if (settingText_) changedWhileSetting_ = true;
    Changed();
}

void MemoWindow::Changed() {
    if (!undo_) SendMessageW(hwnd_, EM_EMPTYUNDOBUFFER, 0, 0);
    memo_.TextChanged();
}

// With always set, the caret is reported even where it hasn't moved, as after a new text.
// Otherwise a selection equal to the last one reported is passed over.
void MemoWindow::CaretCheck(bool always) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (!always && start == lastStart_ && end == lastEnd_) return;
    lastStart_ = start;
    lastEnd_ = end;
    memo_.CaretMoved();
}

bool MemoWindow::Intercept(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_LBUTTONDBLCLK:
            // The control doesn't see a double click in the margin, so no word gets selected by
            // it.
            if (static_cast<short>(LOWORD(lp)) < kMarginWidth) {
                memo_.PersonMarginDoubleClicked();
                result = 0;
                return true;
            }
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE: {
            // A person's caret moves have no notification of their own: looked at after
            // the control has taken the input.
            result = DefSubclassProc(hwnd_, msg, wp, lp);
            // A mouse move changes the selection only while the left button drags.
            if (msg != WM_MOUSEMOVE || (wp & MK_LBUTTON)) CaretCheck(false);
            return true;
        }
        default:
            break;
    }
    return false;
}

HBRUSH MemoWindow::OnColor(HDC dc) {
    if (color_ == kNoColor) return nullptr;
    ::SetTextColor(dc, RGB(color_.r, color_.g, color_.b));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The brush fills the ground behind the text, so it matches the background colour set above.
    // It belongs to the system and must not be deleted.
    return GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace ncferry::ui::win32
