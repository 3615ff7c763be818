// The list views (report style with columns, or icon style) and the plain list box.
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>

#include "ui/list_view.h"
#include "ui/qt/icons.h"
#include "ui/qt/peers.h"
#include "ui/qt/widgets.h"

namespace ncferry::ui::qt {

namespace {

// Left, and a value outside the cases, reaches the last return. Vertical centring is named each
// time because a horizontal flag alone would not ask for it.
Qt::Alignment QtAlign(Align align) {
    switch (align) {
        case Align::Left:
            break;
        case Align::Center:
            return Qt::AlignCenter;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QHeaderView::ResizeMode QtFit(ListColumn::Fit fit) {
    switch (fit) {
        case ListColumn::Fit::Fixed:
            break;
        case ListColumn::Fit::Stretch:
            return QHeaderView::Stretch;
        case ListColumn::Fit::Content:
            return QHeaderView::ResizeToContents;
    }
    return QHeaderView::Fixed;
}

// Rounds to the nearest pixel instead of cutting off: (10.6, 3.2) becomes (11, 3).
QPoint ToPoint(Point p) {
    return QPointF(p.x, p.y).toPoint();
}

// A view's part of the control's area: rows are laid out in its viewport, under the header
// and inside the frame.
QPoint ViewportOffset(QAbstractItemView* view) {
    return view->viewport()->mapTo(view, QPoint(0, 0));
}

// Gives the visible part of an item in the view's own coordinates, so a row half scrolled out
// yields only the half that shows. An invalid index or an item wholly out of sight yields an empty
// rectangle. With the viewport at (1, 24), an item at (0, 20) inside it is reported at (1, 44).
Rect RowRectOf(QAbstractItemView* view, const QModelIndex& index) {
    const QRect shown = view->visualRect(index) & view->viewport()->rect();
    if (!index.isValid() || shown.isEmpty()) return {};
    const QRect r = shown.translated(ViewportOffset(view));
    return {r.x(), r.y(), r.width(), r.height()};
}

// Qt emits both signals only for a valid item, so a click on empty space calls neither function.
// The connections have no context object and last as long as the view; whatever the callbacks
// capture by reference must live that long.
void WireItemView(QAbstractItemView* view, std::function<void()> clicked,
                  std::function<void()> doubleClicked) {
    QObject::connect(view, &QAbstractItemView::clicked,
                     [clicked](const QModelIndex&) { clicked(); });
    QObject::connect(view, &QAbstractItemView::doubleClicked,
                     [doubleClicked](const QModelIndex&) { doubleClicked(); });
}

// Serves one control with either of two Qt views, a tree for report style or an icon list. The
// widget can be replaced during the peer's life, so methods fetch it anew through view(), tree()
// or icons() and must not keep the pointer across a change of style.
class ListViewPeerQt final : public ControlPeerOf<ListViewPeer> {
  public:
    // The base starts without a widget because Build makes it; report style is the starting point.
    explicit ListViewPeerQt(ListView& list)
        : ControlPeerOf(list, nullptr), list_(list), images_(MakeImageList()) {
        Build(false);
    }

    void SetColumns(const std::vector<ListColumn>& columns, bool iconStyle) override {
        // The switch comes first, since tree() below is valid only for the report view. The new
        // view starts without rows or selection, so rows have to be set after a change of style.
        if (iconStyle != iconStyle_) Rebuild(iconStyle);
        // An icon view keeps its column's title, which it does not show.
        if (iconStyle_) return;
        QTreeWidget* t = tree();
        t->setColumnCount(static_cast<int>(columns.size()));
        QStringList titles;
        for (const ListColumn& c : columns) titles << ToQString(c.title);
        t->setHeaderLabels(titles);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const ListColumn& c = columns[static_cast<std::size_t>(i)];
            if (c.align != Align::Left) t->headerItem()->setTextAlignment(i, QtAlign(c.align));
            t->header()->setSectionResizeMode(i, QtFit(c.fit));
            // Only a fixed section takes a width from the caller; in the other modes the header
            // computes it.
            if (c.fit == ListColumn::Fit::Fixed) t->header()->resizeSection(i, c.width);
        }
    }

    // Replaces all the rows and with them the selection. Items are added in the order given, so a
    // view row equals its index in the vector, which Selected, SetSelected and RowAt rely on.
    void SetRows(const std::vector<ListRow>& rows) override {
        if (iconStyle_) {
            QListWidget* l = icons();
            l->clear();
            for (const ListRow& row : rows) {
                auto* item = new QListWidgetItem(
                    Image(row.image), row.texts.empty() ? QString() : ToQString(row.texts.front()));
                l->addItem(item);
            }
            return;
        }
        QTreeWidget* t = tree();
        const std::vector<ListColumn>& columns = list_.Columns();
        t->clear();
        // Items are built detached and inserted in one step, which spares the view an update for
        // each row; the tree then owns them.
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const ListRow& row : rows) {
            auto* item = new QTreeWidgetItem;
            for (std::size_t i = 0; i < row.texts.size(); ++i) {
                const int column = static_cast<int>(i);
                item->setText(column, ToQString(row.texts[i]));
                // A row may carry more texts than there are columns, so the index is checked
                // before the alignment is looked up.
                if (i < columns.size() && columns[i].align != Align::Left) {
                    item->setTextAlignment(column, QtAlign(columns[i].align));
                }
            }
            if (row.image >= 0) item->setIcon(0, Image(row.image));
            items.push_back(item);
        }
        t->addTopLevelItems(items);
    }

    std::vector<int> Selected() const override {
        std::vector<int> rows;
        // selectedRows lists only rows selected across their full width, which SelectRows
        // behaviour ensures. Its order is not necessarily top to bottom, hence the sort: 5, 2
        // becomes 2, 5.
        for (const QModelIndex& index : view()->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void SetSelected(const std::vector<int>& rows) override {
        QAbstractItemView* v = view();
        QItemSelection selection;
        for (const int row : rows) {
            const QModelIndex index = v->model()->index(row, 0);
            // A row number out of range gives an invalid index and is skipped; an empty list just
            // clears the selection.
            if (index.isValid()) selection.select(index, index);
        }
        v->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    int RowAt(Point at) const override {
        QAbstractItemView* v = view();
        const QPoint inViewport = ToPoint(at) - ViewportOffset(v);
        // Points on the header, frame or scroll bars are no row. With the viewport at (1, 24), a
        // point at (10, 30) is looked up at (9, 6), while (10, 20) falls at y -4 and returns -1.
        if (!v->viewport()->rect().contains(inViewport)) return -1;
        const QModelIndex index = v->indexAt(inViewport);
        return index.isValid() ? index.row() : -1;
    }

    Rect RowRect(int row) const override {
        QAbstractItemView* v = view();
        return RowRectOf(v, v->model()->index(row, 0));
    }

  private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(w()); }
    // These casts are unchecked: tree() is valid only while iconStyle_ is false, icons() only
    // while it is true.
    QTreeWidget* tree() const { return static_cast<QTreeWidget*>(w()); }
    QListWidget* icons() const { return static_cast<QListWidget*>(w()); }

    QIcon Image(int index) const {
        return index >= 0 && index < images_.size() ? images_[index] : QIcon();
    }

    void Build(bool iconStyle) {
        iconStyle_ = iconStyle;
        QAbstractItemView* v = nullptr;
        if (iconStyle) {
            v = new IconListView(ParentFor(control_));
        } else {
            auto* t = new QTreeWidget(ParentFor(control_));
            // A new QTreeWidget already has one column; it is removed until SetColumns says what
            // to show.
            t->setColumnCount(0);
            // Stretching the last section would override the width or fit chosen for that column.
            t->header()->setStretchLastSection(false);
            t->setRootIsDecorated(false);
            t->setItemsExpandable(false);
            t->setUniformRowHeights(true);
            v = t;
        }
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handlers capture the control, not this peer.
        ListView& list = list_;
        WireItemView(
            v, [&list] { list.PersonClicked(); }, [&list] { list.PersonDoubleClicked(); });
        QObject::connect(v, &QWidget::customContextMenuRequested, [&list, v](const QPoint& at) {
            // Item views report this position in viewport coordinates, whereas the control expects
            // its own: (9, 6) becomes (10, 30) when the viewport sits at (1, 24).
            const QPoint in = at + ViewportOffset(v);
            list.PersonContextMenu({static_cast<double>(in.x()), static_cast<double>(in.y())});
        });
        Own(v);
    }

    // The other style is another Qt view: it takes the old one's place, state and stacking.
    void Rebuild(bool iconStyle) {
        // The guarded pointer turns null if the old view is destroyed while Build runs, so the
        // block below touches only a live one.
        QPointer<QWidget> old = w();
        Build(iconStyle);
        QWidget* now = w();
        if (old) {
            // Stacking needs the old view as a reference, so it is deleted only afterwards.
            now->stackUnder(old);
            delete old.data();
        }
        // The control holds the wanted state, so it is applied again from there and not read from
        // the old view. Visibility follows the bounds and looks, and the tab order comes last
        // because a new widget joins the end of the focus chain.
        const Control& c = control_;
        SetBounds(c.Bounds());
        SetFont(c.GetFont());
        SetTextColor(c.TextColor());
        SetToolTip(c.ToolTip());
        SetEnabled(c.Enabled());
        SetVisible(c.Visible());
        RestoreTabOrder(control_.Owner());
    }

    ListView& list_;
    QList<QIcon> images_;
    bool iconStyle_ = false;
};

class ListBoxPeerQt final : public ControlPeerOf<ListBoxPeer> {
  public:
    ListBoxPeerQt(ListBox& box, QListWidget* widget) : ControlPeerOf(box, widget), list_(widget) {
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        WireItemView(
            list_, [&box] { box.PersonClicked(); }, [&box] { box.PersonDoubleClicked(); });
    }
    void SetItems(const std::vector<std::string>& items) override {
        list_->clear();
        for (const std::string& item : items) list_->addItem(ToQString(item));
    }
    int ItemIndex() const override {
        // The selection is asked, not the current row, since Qt can have a current item that is
        // not selected.
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        return selected.isEmpty() ? -1 : list_->row(selected.front());
    }
    void SetItemIndex(int index) override {
        if (index < 0) {
            list_->clearSelection();
            // Clearing the selection leaves the current row in place, so it is reset separately.
            list_->setCurrentRow(-1);
            return;
        }
        list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }

  private:
    QListWidget* list_;
};

}  // namespace

// The peer builds its own widget, so none is passed in; the control must really be a ListView, as
// the cast does not check.
std::unique_ptr<ControlPeer> MakeListViewPeer(Control& control) {
    return std::make_unique<ListViewPeerQt>(static_cast<ListView&>(control));
}

std::unique_ptr<ControlPeer> MakeListBoxPeer(Control& control) {
    return MakePeer<ListBoxPeerQt, ListBox, QListWidget>(control);
}

}  // namespace ncferry::ui::qt
