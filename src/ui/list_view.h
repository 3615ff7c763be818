// List views (report style with columns, or icon style) and the plain list box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ncferry::ui {

class PopupMenu;

enum class Align { Left, Center, Right };

struct ListColumn {
    enum class Fit {
        Fixed,    // keeps its width
        Stretch,  // takes what the other columns leave
        Content,  // as wide as its widest text
    };
    std::string title;
    int width = 0;
    Fit fit = Fit::Fixed;
    Align align = Align::Left;  // of the header and the column's texts
};

struct ListRow {
    std::vector<std::string> texts;  // one a column; an icon view shows the first
    int image = -1;                  // into the list's images (kDirectoryImage ...); -1 none
    friend bool operator==(const ListRow&, const ListRow&) = default;
};

class ListViewPeer : public ControlPeer {
  public:
    virtual void SetColumns(const std::vector<ListColumn>& columns, bool iconStyle) = 0;
    virtual void SetRows(const std::vector<ListRow>& rows) = 0;
    // Selected rows, in row order.
    virtual std::vector<int> Selected() const = 0;
    virtual void SetSelected(const std::vector<int>& rows) = 0;
    // The row under a point of the control's area, or -1.
    virtual int RowAt(Point at) const = 0;
    // The rectangle a row shows in, in the control's area (empty when scrolled away).
    virtual Rect RowRect(int row) const = 0;
};

// Rows are given all at once; a person selects, clicks, double-clicks and asks for the
// context menu. Several rows may be selected (with Ctrl and Shift).
class ListView final : public Control {
  public:
    ListView(Form& form, std::string name);

    // Report style with these columns; icon style shows one column's texts under images and
    // keeps the column's title, which it does not show.
    void SetColumns(std::vector<ListColumn> columns, bool iconStyle = false);
    const std::vector<ListColumn>& Columns() const { return columns_; }
    bool IconStyle() const { return iconStyle_; }

    void SetRows(std::vector<ListRow> rows);
    void Clear() { SetRows({}); }
    const std::vector<ListRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }

    std::vector<int> Selected() const;
    // The first selected row, or -1.
    int ItemIndex() const;
    void Select(const std::vector<int>& rows);
    int RowAt(Point at) const;
    Rect RowRect(int row) const;

    // The menu a person's right click opens (none: no menu).
    void SetPopupMenu(PopupMenu* menu) { popup_ = menu; }

    std::function<void()> OnClick;     // a click on a row
    std::function<void()> OnDblClick;  // a double click on a row

    // From the backend, after the toolkit has updated the selection for the press.
    void PersonClicked();
    void PersonDoubleClicked();
    // A right click (or the menu key) at a point of the control's area: the menu opens there.
    void PersonContextMenu(Point at);

  private:
    ListViewPeer& peer() const { return static_cast<ListViewPeer&>(Peer()); }

    std::vector<ListColumn> columns_;
    bool iconStyle_ = false;
    std::vector<ListRow> rows_;
    PopupMenu* popup_ = nullptr;
};

class ListBoxPeer : public ControlPeer {
  public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
};

class ListBox final : public Control {
  public:
    ListBox(Form& form, std::string name);

    void SetItems(std::vector<std::string> items);
    void Add(const std::string& item);
    void Clear() { SetItems({}); }
    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    void PersonClicked();
    void PersonDoubleClicked();

  private:
    ListBoxPeer& peer() const { return static_cast<ListBoxPeer&>(Peer()); }

    std::vector<std::string> items_;
};

}  // namespace ncferry::ui
