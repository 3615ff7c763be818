// The main window as a person sees it: no caption cut off, the list's names whole, and a
// smallest size at which every control still shows, with the DNC controls shown or hidden.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeView>

#include "app/app_support.h"
#include "app/form1.h"
#include "app/nc_window.h"
#include "app/qt/qt_widgets.h"

namespace ncferry::app::testing {
namespace {

// The controls the window shows, the status bar aside.
std::vector<ui::Control*> ShownControls(TForm1& f) {
    std::vector<ui::Control*> out;
    for (const auto& c : f.Controls()) {
        if (c->Visible() && c.get() != f.StatusBar1) out.push_back(c.get());
    }
    return out;
}

bool Inside(const ui::Rect& outer, const ui::Rect& r) {
    return r.left >= outer.left && r.top >= outer.top && r.Right() <= outer.Right() &&
           r.Bottom() <= outer.Bottom();
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

class MainWindowLayout : public ::testing::TestWithParam<bool> {
  protected:
    MainWindowLayout() {
        w.options.dnc = GetParam();
        w.Start();
        Form().Show();
        QCoreApplication::processEvents();
    }
    TForm1& Form() { return w.app->Form1(); }
    Window w;
};

// Room for a push button's glyph and caption inside its frame, as the style draws it, and
// what they take.
int PushButtonRoom(QPushButton* b) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
}

int PushButtonNeeds(QPushButton* b) {
    const int text = b->fontMetrics().horizontalAdvance(b->text());
    return b->icon().isNull() ? text : text + b->iconSize().width() + 4;
}

// Every caption shows whole (after the captions of start-up): the buttons', "停止DNC加工"
// and its neighbours included, the labels' and the radio buttons'.
TEST_P(MainWindowLayout, CaptionsAreWhole) {
    for (ui::Control* control : ShownControls(Form())) {
        QWidget* c = Widget(*control);
        ASSERT_NE(c, nullptr) << control->Name();
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            EXPECT_GE(PushButtonRoom(b), PushButtonNeeds(b)) << b->text().toStdString();
        } else if (qobject_cast<QLabel*>(c) || qobject_cast<QRadioButton*>(c)) {
            EXPECT_GE(c->width(), c->sizeHint().width())
                << c->property("text").toString().toStdString();
        }
    }
}

// Shrunk as far as it goes, the window still shows every control whole, above the status
// bar, and the status bar itself.
TEST_P(MainWindowLayout, MinimumSizeShowsEveryControl) {
    TForm1& f = Form();
    // As a person drags the frame.
    Widget(f)->resize(200, 150);
    QCoreApplication::processEvents();
    const ui::Size client = f.ClientSize();
    EXPECT_EQ(client.width, f.MinimumSize().width);
    EXPECT_EQ(client.height, f.MinimumSize().height);
    EXPECT_EQ(Widget(f)->size(), QSize(client.width, client.height));
    EXPECT_GE(f.MinimumSize().width, 937);
    const ui::Rect bar = f.StatusBar1->Bounds();
    EXPECT_EQ(bar.Bottom(), client.height);
    EXPECT_EQ(bar.width, client.width);
    EXPECT_EQ(Widget(*f.StatusBar1)->geometry(), QRect(bar.left, bar.top, bar.width, bar.height));
    for (ui::Control* c : ShownControls(f)) {
        SCOPED_TRACE(c->Name());
        const ui::Rect r = c->Bounds();
        EXPECT_TRUE(Inside({0, 0, client.width, client.height}, r)) << r.left << "," << r.top;
        EXPECT_FALSE(Overlap(r, bar)) << r.left << "," << r.top;
        EXPECT_EQ(Widget(*c)->geometry(), QRect(r.left, r.top, r.width, r.height));
    }
    for (ui::Control* c :
         {static_cast<ui::Control*>(f.BitBtn1), static_cast<ui::Control*>(f.ProgressBar1)}) {
        EXPECT_TRUE(Widget(*c)->isVisible());
    }
    // Larger again: nothing moves but the bar.
    const ui::Rect close = f.BitBtn1->Bounds();
    Widget(f)->resize(f.MinimumSize().width + 200, f.MinimumSize().height + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.BitBtn1->Bounds(), close);
    EXPECT_EQ(f.StatusBar1->Bounds().Bottom(), f.ClientSize().height);
}

INSTANTIATE_TEST_SUITE_P(Dnc, MainWindowLayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

// The names in the NC's listing show whole ("QRXROM.BIN" and the longest names the NC keeps),
// the sizes and types too.
TEST(MainWindowList, NamesAreWhole) {
    SimWindow nc;
    for (const char* name : {"QRXROM.BIN", "ABCDEFGH.NCPRG", "PART.NC"})
        WriteBytes(nc.Nc(name), "G0\r\n");
    WriteBytes(nc.Nc("ABCDEFGH.NCPRG"), std::string(999'999, 'x'));
    TForm1& f = nc.Form();
    f.BitBtn7->Click();
    ASSERT_EQ(f.ListView1->RowCount(), 3);
    QCoreApplication::processEvents();
    // What each column's contents need, as the header measures it for a column sized to them.
    auto* view = Widget<QTreeView>(*f.ListView1);
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    for (int column = 0; column < 3; ++column) {
        const int shown = view->columnWidth(column);
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        QCoreApplication::processEvents();
        const int needed = header->sectionSize(column);
        header->setSectionResizeMode(column, mode);
        if (mode == QHeaderView::Fixed) header->resizeSection(column, shown);
        QCoreApplication::processEvents();
        EXPECT_GE(shown, needed) << column;
        EXPECT_EQ(view->columnWidth(column), shown) << column;
    }
}

}  // namespace
}  // namespace ncferry::app::testing
