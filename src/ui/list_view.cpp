/*
 * Keeps the columns, rows and items of the lists on this side and hands them to the peer, while
 * the selection lives only in the peer. Indexes are checked against the kept data on their way in
 * and out, so callers never see a row that is not there. Without a peer the data is still stored,
 * but the selection reads as empty and setting it does nothing.
 */
#include "ui/list_view.h"

#include <algorithm>

#include "ui/popup_menu.h"

namespace ncferry::ui {

namespace {

// Rows in row order, each once, none past the end: whatever order they were chosen in.
std::vector<int> RowSet(std::vector<int> rows, int count) {
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    // unique drops only neighbouring duplicates, so the sort has to come first: with three rows,
    // 2, 0, 2, 5 becomes 0, 2.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

ListView::ListView(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::ListView) {}

void ListView::SetColumns(std::vector<ListColumn> columns, bool iconStyle) {
    columns_ = std::move(columns);
    iconStyle_ = iconStyle;
    if (HasPeer()) peer().SetColumns(columns_, iconStyle_);
}

void ListView::SetRows(std::vector<ListRow> rows) {
    rows_ = std::move(rows);
    if (HasPeer()) peer().SetRows(rows_);
}

std::vector<int> ListView::Selected() const {
    return HasPeer() ? RowSet(peer().Selected(), RowCount()) : std::vector<int>{};
}

int ListView::ItemIndex() const {
    // The set is in row order, so its front is the topmost selected row, not the one chosen first.
    const std::vector<int> rows = Selected();
    return rows.empty() ? -1 : rows.front();
}

void ListView::Select(const std::vector<int>& rows) {
    if (HasPeer()) peer().SetSelected(RowSet(rows, RowCount()));
}

int ListView::RowAt(Point at) const {
    if (!HasPeer()) return -1;
    const int row = peer().RowAt(at);
    return row >= 0 && row < RowCount() ? row : -1;
}

Rect ListView::RowRect(int row) const {
    if (!HasPeer() || row < 0 || row >= RowCount()) return {};
    return peer().RowRect(row);
}

void ListView::PersonClicked() {
    if (OnClick) OnClick();
}

void ListView::PersonDoubleClicked() {
    if (OnDblClick) OnDblClick();
}

void ListView::PersonContextMenu(Point at) {
    if (popup_) popup_->Popup(*this, at);
}

ListBox::ListBox(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::ListBox) {}

void ListBox::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    if (HasPeer()) peer().SetItems(items_);
}

void ListBox::Add(const std::string& item) {
    // Works on a copy and passes the whole list through SetItems, so every added item hands all
    // items to the peer again; for many items one SetItems is cheaper.
    std::vector<std::string> items = items_;
    items.push_back(item);
    SetItems(std::move(items));
}

int ListBox::ItemIndex() const {
    if (!HasPeer()) return -1;
    const int index = peer().ItemIndex();
    return index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

void ListBox::SetItemIndex(int index) {
    if (!HasPeer()) return;
    // An index out of range becomes -1, the same value ItemIndex gives for no item.
    peer().SetItemIndex(index >= 0 && index < static_cast<int>(items_.size()) ? index : -1);
}

void ListBox::PersonClicked() {
    if (OnClick) OnClick();
}

void ListBox::PersonDoubleClicked() {
    if (OnDblClick) OnDblClick();
}

}  // namespace ncferry::ui
