/*
 * Two peers over the Win32 list view: one shows rows with pictures, as a report or as icons, the
 * other a table of keys and values whose values are edited in place. The first passes clicks and
 * menu requests to its control as events and is asked for rows and rectangles in client
 * coordinates. Its columns must be set before its rows, because the rows are cut to the column
 * count. The second keeps its data in rows_; an EDIT child laid over a cell writes back there when
 * the edit ends with its text kept.
 */
#include <algorithm>

#include "ui/form.h"
#include "ui/win32/win32_peers.h"
#include "ui/win32/win32_text.h"

namespace ncferry::ui::win32 {

namespace {

int FormatOf(Align align) {
    switch (align) {
        case Align::Center:
            return LVCFMT_CENTER;
        case Align::Right:
            return LVCFMT_RIGHT;
        default:
            return LVCFMT_LEFT;
    }
}

// Gives zero for a missing or hidden header. The rectangle is in screen coordinates, which does no
// harm as only its height is used.
int HeaderHeight(HWND list) {
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    if (!header || !IsWindowVisible(header)) return 0;
    RECT r{};
    GetWindowRect(header, &r);
    return r.bottom - r.top;
}

void InsertColumn(HWND list, int index, const std::wstring& title, int width, int format) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    // pszText points to writable text, so the title is copied; the copy lives until the message
    // has been handled.
    std::wstring text = title;
    column.pszText = text.data();
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
}

// Column 0 inserts a new row and the other columns fill in a row that exists, so column 0 must
// come first and once per row. A second call for column 0 would push the old row down instead of
// changing it.
void SetCell(HWND list, int row, int column, const std::string& text, int image) {
    std::wstring wide = Wide(text);
    LVITEMW item{};
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = wide.data();
    if (column == 0) {
        // A negative image leaves the flag out, and the control then ignores iImage.
        item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
        item.iImage = image;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
}

}  // namespace

ListViewWindow::ListViewWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Create(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE,
           WS_EX_CLIENTEDGE);
    // A zero mask replaces the whole set of extended styles, not just the two named here.
    SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    small_ = MakeListImages(16);
    large_ = MakeListImages(32);
    SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small_));
    SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large_));
    Subclass();
}

ListViewWindow::~ListViewWindow() {
    // LVS_SHAREIMAGELISTS keeps the control from destroying its image lists, so that falls to this
    // object.
    if (small_) ImageList_Destroy(small_);
    if (large_) ImageList_Destroy(large_);
}

void ListViewWindow::SetColumns(const std::vector<ListColumn>& columns, bool iconStyle) {
    columns_ = columns;
    iconStyle_ = iconStyle;
    // The columns after a deleted one move down, so deleting column 0 until the message fails
    // empties the header.
    while (SendMessageW(hwnd_, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        InsertColumn(hwnd_, static_cast<int>(i), Wide(columns[i].title), columns[i].width,
                     FormatOf(columns[i].align));
    }
    // A report view shows no rows without a column. This stand-by column isn't entered in
    // columns_, so FitColumns leaves its width alone and SetRows counts it as one.
    if (columns.empty()) InsertColumn(hwnd_, 0, L"", 100, LVCFMT_LEFT);
    SendMessageW(hwnd_, LVM_SETVIEW, iconStyle ? LV_VIEW_ICON : LV_VIEW_DETAILS, 0);
    FitColumns();
}

// Replaces the whole content, and the selection goes with the old items: a caller who wants it
// back reads Selected first and calls SetSelected afterwards. fromCode_ stays up throughout,
// marking these changes as the program's own.
void ListViewWindow::SetRows(const std::vector<ListRow>& rows) {
    fromCode_ = true;
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
    // Sets memory aside for the rows to come; it adds no items.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, rows.size(), 0);
    const std::size_t columns = std::max<std::size_t>(columns_.size(), 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ListRow& row = rows[r];
        const int index = static_cast<int>(r);
        SetCell(hwnd_, index, 0, row.texts.empty() ? std::string() : row.texts[0], row.image);
        // Texts beyond the columns are dropped and missing ones leave blank cells. With three
        // columns and two texts, the loop sets cell 1 and stops.
        for (std::size_t c = 1; c < std::min(columns, row.texts.size()); ++c) {
            SetCell(hwnd_, index, static_cast<int>(c), row.texts[c], -1);
        }
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    // Widths are fitted after the rows are in, because a Content column is measured by its items.
    FitColumns();
    InvalidateRect(hwnd_, nullptr, TRUE);
    fromCode_ = false;
}

// Shares out the client width: Content columns are measured, Fixed ones take their given width,
// and the Stretch column gets the rest. It has to run again whenever the rows, the columns or the
// size change. In icon view there are no widths to fit.
void ListViewWindow::FitColumns() {
    if (iconStyle_ || columns_.empty()) return;
    int fixed = 0;
    int stretch = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const int index = static_cast<int>(i);
        switch (columns_[i].fit) {
            case ListColumn::Fit::Content:
                // Without items there are no texts to measure, so the title sets the width.
                if (SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0) > 0) {
                    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE);
                } else {
                    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE_USEHEADER);
                }
                fixed += static_cast<int>(SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, i, 0));
                break;
            case ListColumn::Fit::Stretch:
                stretch = index;
                break;
            case ListColumn::Fit::Fixed:
                fixed += columns_[i].width;
                break;
        }
    }
    if (stretch < 0) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    // In a client 500 wide with 200 taken, the column gets 300; with 480 taken, the 20 left over
    // is raised to 40.
    const int width = std::max<int>(client.right - fixed, 40);
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(stretch), width);
}

void ListViewWindow::SetBounds(const Rect& bounds) {
    Place(bounds);
    FitColumns();
}

// The search starts after the row it is given, so -1 begins at row 0 and each hit leads on to the
// next. The result is in ascending order, and empty when nothing is selected.
std::vector<int> ListViewWindow::Selected() const {
    std::vector<int> rows;
    int at = -1;
    while ((at = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(at),
                                               LVNI_SELECTED))) >= 0) {
        rows.push_back(at);
    }
    return rows;
}

// Clears the old selection first, so an empty list of rows deselects everything.
void ListViewWindow::SetSelected(const std::vector<int>& rows) {
    fromCode_ = true;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = 0;
    // Item -1 addresses all the items at once.
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&state));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // There is one focused row, and the first in the list takes it: for rows 4 and 7, row 4 is
        // selected and focused, row 7 just selected.
        state.stateMask = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
        state.state = state.stateMask;
        SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]),
                     reinterpret_cast<LPARAM>(&state));
    }
    fromCode_ = false;
}

// Takes a point in client coordinates and gives the row under it, or -1 over the header, on empty
// ground or outside the client area.
int ListViewWindow::RowAt(Point at) const {
    const POINT p{static_cast<LONG>(at.x), static_cast<LONG>(at.y)};
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (!PtInRect(&client, p) || p.y < (iconStyle_ ? 0 : HeaderHeight(hwnd_))) return -1;
    const int count = static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0));
    int first = 0;
    int last = count - 1;
    if (!iconStyle_) {
        // Only the rows in view can be under a point.
        first = static_cast<int>(SendMessageW(hwnd_, LVM_GETTOPINDEX, 0, 0));
        // The count per page covers only rows wholly in view, so the range reaches a little
        // further to take in one cut off at the bottom. With 100 rows, 10 at the top and 20 a
        // page, it ends at row 31.
        last =
            std::min(count - 1,
                     first + static_cast<int>(SendMessageW(hwnd_, LVM_GETCOUNTPERPAGE, 0, 0)) + 1);
    }
    for (int row = std::max(first, 0); row <= last; ++row) {
        RECT r{};
        // The control reads from left which rectangle is wanted, then overwrites it with the
        // answer, so it is set anew for each row.
        r.left = LVIR_BOUNDS;
        if (!SendMessageW(hwnd_, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                          reinterpret_cast<LPARAM>(&r)))
            continue;
        if (!iconStyle_) {
            // In a report the row counts across the full width, so a point to the right of the
            // last column still finds it.
            r.left = client.left;
            r.right = client.right;
        }
        if (PtInRect(&r, p)) return row;
    }
    return -1;
}

// Gives an empty rectangle for a row that doesn't exist or isn't wholly in view; callers can tell
// by the zero width.
Rect ListViewWindow::RowRect(int row) const {
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!SendMessageW(hwnd_, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(&r)))
        return {};
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int top = iconStyle_ ? 0 : HeaderHeight(hwnd_);
    if (!iconStyle_) {
        // A report's row may be wider than the window or scrolled sideways, so its sides are cut
        // to the client area before the test below. Icons aren't cut, and one that sticks out at
        // the side counts as out of view.
        r.left = std::max(r.left, client.left);
        r.right = std::min(r.right, client.right);
    }
    // A row not wholly in view is scrolled away.
    if (r.top < top || r.bottom > client.bottom || r.left < 0 || r.right > client.right ||
        r.right <= r.left) {
        return {};
    }
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Turns the control's mouse notifications into the ListView's events. True means the notification
// has been dealt with, and result is then the answer to it.
bool ListViewWindow::OnNotify(NMHDR* header, LRESULT& result) {
    auto& list = static_cast<ListView&>(control_);
    switch (header->code) {
        case NM_CLICK:
            list.PersonClicked();
            return true;
        case NM_DBLCLK:
            list.PersonDoubleClicked();
            return true;
        case NM_RCLICK: {
            const auto* item = reinterpret_cast<NMITEMACTIVATE*>(header);
            // ptAction is in the list's client coordinates, the same that RowAt takes.
            list.PersonContextMenu(
                {static_cast<double>(item->ptAction.x), static_cast<double>(item->ptAction.y)});
            result = 1;  // the menu is open: no WM_CONTEXTMENU after it
            return true;
        }
        default:
            return false;
    }
}

bool ListViewWindow::Intercept(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_CONTEXTMENU) return false;
    result = 0;
    // An lp of -1 is how Windows marks a menu asked for from the keyboard.
    if (lp != -1) return true;  // a right click's, answered by NM_RCLICK already
    // The menu key: at the focused row, or the corner.
    const int focused = static_cast<int>(
        SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    Point at{4, 4};
    if (focused >= 0) {
        const Rect r = RowRect(focused);
        // RowRect gives no width when the focused row is scrolled away, and the corner then
        // stands. A row at (0, 20), 300 wide and 18 high, puts the menu at (150, 29).
        if (r.width > 0) at = {r.left + r.width / 2.0, r.top + r.height / 2.0};
    }
    static_cast<ListView&>(control_).PersonContextMenu(at);
    return true;
}

// --- the value list

ValueListWindow::ValueListWindow(Win32Toolkit& kit, Control& control) : Peer(kit, control) {
    Create(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
           WS_EX_CLIENTEDGE);
    SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    InsertColumn(hwnd_, 0, L"Key", kKeyWidth, LVCFMT_LEFT);
    // This width holds until SetBounds works out the real one.
    InsertColumn(hwnd_, 1, L"Value", 200, LVCFMT_LEFT);
    Subclass();
}

ValueListWindow::~ValueListWindow() {
    if (editor_) {
        // The subclass comes off before the window is destroyed, because destroying it sends
        // messages that would reach EditorProc while this object is going away. What was being
        // typed is dropped.
        RemoveWindowSubclass(editor_, EditorProc, 2);
        DestroyWindow(editor_);
    }
}

void ValueListWindow::SetTitles(const std::string& keyTitle, const std::string& valueTitle) {
    for (int i = 0; i < 2; ++i) {
        std::wstring title = Wide(i == 0 ? keyTitle : valueTitle);
        LVCOLUMNW column{};
        // With only the text in the mask, width and alignment stay as they are.
        column.mask = LVCF_TEXT;
        column.pszText = title.data();
        SendMessageW(hwnd_, LVM_SETCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&column));
    }
}

void ValueListWindow::SetRows(const std::vector<ValueRow>& rows) {
    // An open edit belongs to a row of the old table, so it is dropped before the rows change;
    // otherwise its text could land in a different row.
    EndEdit(false);
    rows_ = rows;
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SetCell(hwnd_, static_cast<int>(i), 0, rows_[i].key, -1);
        SetCell(hwnd_, static_cast<int>(i), 1, rows_[i].value, -1);
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

std::vector<ValueRow> ValueListWindow::Rows() const {
    // What the table holds: a value still being typed goes in when the edit is committed.
    return rows_;
}

// To be called before Rows when a half-typed value should count. With no editor open it does
// nothing.
void ValueListWindow::CommitPendingEdit() {
    EndEdit(true);
}

void ValueListWindow::SetBounds(const Rect& bounds) {
    Place(bounds);
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The value column takes what the key column leaves, but no less than 40.
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, 1, std::max<int>(client.right - kKeyWidth, 40));
}

bool ValueListWindow::Intercept(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) return false;
    LVHITTESTINFO hit{};
    // The casts to short keep the sign: a coordinate left of or above the client area is negative.
    hit.pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    SendMessageW(hwnd_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // Clicks on a key or on empty ground go on to the control, which selects as usual.
    if (hit.iItem < 0 || hit.iSubItem != 1) return false;
    // A click on a value edits it where it stands; the keys are fixed.
    BeginEdit(hit.iItem);
    // The click stops here, since the list's own handling would take the focus back from the new
    // editor.
    result = 0;
    return true;
}

void ValueListWindow::BeginEdit(int row) {
    // There is one editor at a time, so an edit still open in another cell is kept before this one
    // starts.
    EndEdit(true);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    RECT r{};
    // For this message top carries the column wanted and left the kind of rectangle; the control
    // replaces both with the cell's place.
    r.top = 1;
    r.left = LVIR_BOUNDS;
    SendMessageW(hwnd_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    editedRow_ = row;
    // The editor is a child of the list, so the cell's rectangle can be used as it is.
    editor_ = CreateWindowExW(0, WC_EDITW, Wide(rows_[static_cast<std::size_t>(row)].value).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, hwnd_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    // The procedure and the id 2 together name this subclass, and the calls that remove it must
    // give the same pair.
    SetWindowSubclass(editor_, EditorProc, 2, reinterpret_cast<DWORD_PTR>(this));
    ::SetFocus(editor_);
    // The whole value starts out selected, so typing replaces it.
    SendMessageW(editor_, EM_SETSEL, 0, -1);
}

// Closes the editor, storing its text in rows_ and in the cell when keep is true and leaving both
// as they were when it is false.
void ValueListWindow::EndEdit(bool keep) {
    if (!editor_) return;
    const HWND editor = editor_;
    // The members are cleared before anything else happens, so a call that comes in while the
    // window is being taken down finds no editor and returns.
    editor_ = nullptr;
    const int row = editedRow_;
    editedRow_ = -1;
    if (keep && row >= 0 && row < static_cast<int>(rows_.size())) {
        rows_[static_cast<std::size_t>(row)].value = Narrow(WindowText(editor));
        SetCell(hwnd_, row, 1, rows_[static_cast<std::size_t>(row)].value, -1);
    }
    RemoveWindowSubclass(editor, EditorProc, 2);
    // Asked before the window goes, as it loses the focus with it. The list takes the focus only
    // from its own editor; if a person has moved on to another control, it stays there.
    const bool hadFocus = GetFocus() == editor;
    DestroyWindow(editor);
    if (hadFocus) ::SetFocus(hwnd_);
}

// Windows calls a plain function, so BeginEdit hands over the object's address as the subclass
// data and it is turned back here.
LRESULT CALLBACK ValueListWindow::EditorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data) {
    auto* self = reinterpret_cast<ValueListWindow*>(data);
    return Win32Toolkit::Guarded([&] { return self->Edited(hwnd, msg, wp, lp); });
}

LRESULT ValueListWindow::Edited(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ValueListWindow* self = this;
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_RETURN || wp == VK_ESCAPE) {
                // Enter keeps the value and Escape drops it. Either way the editor is destroyed by
                // this call, so the message must not be passed on to it.
                self->EndEdit(wp == VK_RETURN);
                return 0;
            }
            break;
        case WM_CHAR: {
            // Both keys were dealt with as key presses; their characters must reach neither the
            // check nor the control.
            if (wp == L'\r' || wp == 0x1B) return 0;
            const auto& accepts = static_cast<ValueList&>(self->control_).Accepts;
            // Control characters pass unchecked, Ctrl+C for instance, as they type nothing.
            // Backspace is the exception, because it changes the value.
            if (!accepts || (wp < 0x20 && wp != L'\b')) break;
            // The value as this key would leave it: refused as it is typed when it would not do.
            std::wstring text = WindowText(hwnd);
            DWORD start = 0;
            DWORD end = 0;
            SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
            end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
            if (wp == L'\b') {
                // With nothing selected, Backspace takes the character before the caret: a caret
                // at 3 makes the range 2 to 3. At the very start the range stays empty.
                if (start == end && start > 0) --start;
                text.erase(start, end - start);
            } else {
                // The character takes the place of the selection: in "80" with the 0 selected,
                // typing 5 gives "85" to the check.
                text.replace(start, end - start, 1, static_cast<wchar_t>(wp));
            }
            if (!accepts(Narrow(text))) {
                MessageBeep(MB_OK);
                return 0;
            }
            break;
        }
        case WM_PASTE: {
            const auto& accepts = static_cast<ValueList&>(self->control_).Accepts;
            if (!accepts) break;
            const std::wstring before = WindowText(hwnd);
            // A paste is let in first and judged by the text it leaves; if that is refused, the
            // earlier text goes back whole.
            const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
            if (!accepts(Narrow(WindowText(hwnd)))) SetWindowTextW(hwnd, before.c_str());
            return result;
        }
        case WM_KILLFOCUS:
            // Leaving the cell takes its value, once the focus has moved.
            self->control_.Owner().Defer([self, hwnd] {
                // By the time this runs the edit may have ended and another begun, so the handle
                // is compared and a newer editor is left open.
                if (self->editor_ == hwnd) self->EndEdit(true);
            });
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace ncferry::ui::win32
