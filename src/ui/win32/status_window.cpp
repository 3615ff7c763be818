/*
 * A peer over the status bar that docks itself along the parent's bottom edge and divides itself
 * into panels. panels_ holds the text, alarm state and tip of each panel, and the shared tooltip
 * control has one tool per panel, known by this window and the panel's index plus one. SetPanels
 * must come before texts and tips, which are ignored for panels that don't exist. Whatever moves
 * the panels' edges has to end in PlaceTips, or the tips would answer at the old places.
 */
#include <algorithm>

#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

StatusWindow::StatusWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    // Placed by us along the form's bottom edge, not by the bar itself.
    Create(STATUSCLASSNAMEW, SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER);
    // With no widths given, the bar is one undivided part that belongs to no panel.
    SetPanels({});
}

StatusWindow::~StatusWindow() {
    const HWND tips = kit_.ToolTips();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // Window and id are enough to name the tool; they must match what SetPanels registered.
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void StatusWindow::SetBounds(const Rect& bounds) {
    // Only the height is taken from the bounds, and a height of zero keeps the old one. Place and
    // width follow from the parent in Dock.
    if (bounds.height > 0) height_ = bounds.height;
    Dock();
}

void StatusWindow::Dock() {
    RECT client{};
    GetClientRect(Parent(), &client);
    // In a client area 600 high, a bar of 22 starts at 578 and runs the full width.
    MoveWindow(hwnd_, 0, client.bottom - height_, client.right, height_, TRUE);
    PlaceTips();
}

void StatusWindow::FormResized(int, int) {
    Dock();
}

void StatusWindow::SetPanels(const std::vector<int>& widths) {
    widths_ = widths;
    std::vector<int> edges;
    int right = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        right += widths[i];
        // The bar wants right edges, not widths, and -1 stretches the last part to the bar's end:
        // widths 100, 50 and 80 give 100, 150 and -1.
        edges.push_back(i + 1 == widths.size() ? -1 : right);
    }
    if (edges.empty()) edges.push_back(-1);
    SendMessageW(hwnd_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    const HWND tips = kit_.ToolTips();
    // panels_ still has the old count here, so this loop drops the tools of panels that are gone
    // and the next adds those that are new. Going from three panels to five adds ids 4 and 5; the
    // first three keep their tips.
    for (std::size_t i = widths.size(); i < panels_.size(); ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    for (std::size_t i = panels_.size(); i < widths.size(); ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // The tooltip control watches the bar's mouse messages by itself, so none need to be
        // relayed to it.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    panels_.resize(widths.size());
    PlaceTips();
}

void StatusWindow::PlaceTips() {
    const HWND tips = kit_.ToolTips();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = i + 1;
        SendMessageW(hwnd_, SB_GETRECT, i, reinterpret_cast<LPARAM>(&tool.rect));
        SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void StatusWindow::SetPanel(int panel, const std::string& text, bool alarm) {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
    Panel& p = panels_[static_cast<std::size_t>(panel)];
    // The text is kept because OnDrawItem reads it whenever an alarm panel is painted, long after
    // this call.
    p.text = Wide(text);
    p.alarm = alarm;
    if (alarm) {
        // The bar has no colour of its own for a panel: an alarm draws itself, in red.
        SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel) | SBT_OWNERDRAW,
                     static_cast<LPARAM>(panel));
    } else {
        SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel),
                     reinterpret_cast<LPARAM>(p.text.c_str()));
    }
    // For an alarm the bar is sent just the panel's index, which stays the same when the text
    // changes, so the repaint is asked for here.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void StatusWindow::SetPanelToolTip(int panel, const std::string& text) {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
    Panel& p = panels_[static_cast<std::size_t>(panel)];
    p.tip = Wide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = static_cast<UINT_PTR>(panel) + 1;
    tool.lpszText = p.tip.data();
    SendMessageW(kit_.ToolTips(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool StatusWindow::OnDrawItem(DRAWITEMSTRUCT* item) {
    // The item's data is the index that SetPanel sent. A panel since removed is refused instead of
    // read past the end.
    const auto panel = static_cast<std::size_t>(item->itemData);
    if (panel >= panels_.size()) return false;
    const Panel& p = panels_[panel];
    RECT r = item->rcItem;
    r.left += 2;
    SetBkMode(item->hDC, TRANSPARENT);
    ::SetTextColor(item->hDC, p.alarm ? RGB(kAlarmRed.r, kAlarmRed.g, kAlarmRed.b)
                                      : GetSysColor(COLOR_WINDOWTEXT));
    // Until a font has been set, the system's default one is used. The old font goes back
    // afterwards, as the DC belongs to the caller.
    const HGDIOBJ old = SelectObject(
        item->hDC, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(item->hDC, p.text.c_str(), static_cast<int>(p.text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(item->hDC, old);
    return true;
}

// Gives the panel's place in the bar's client coordinates, or an empty rectangle if the bar
// doesn't know the panel.
Rect StatusWindow::PanelRect(int panel) const {
    RECT r{};
    if (!SendMessageW(hwnd_, SB_GETRECT, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(&r)))
        return {};
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace ncferry::ui::win32
