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

#include "app/form1.h"
#include "app_support.h"
#include "nc_window.h"

namespace ncferry::app::testing {
namespace {

// The controls the window shows, the bars aside.
std::vector<QWidget*> ShownControls(TForm1& f) {
    std::vector<QWidget*> out;
    for (QObject* o : f.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible() && w != f.StatusBar1) out.push_back(w);
    }
    return out;
}

class MainWindowLayout : public ::testing::TestWithParam<bool> {
  protected:
    MainWindowLayout() {
        w.options.dnc = GetParam();
        w.Start();
        Form().show();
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
    for (QWidget* c : ShownControls(Form())) {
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
    f.resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.size(), f.minimumSize());
    EXPECT_GE(f.minimumWidth(), 937);
    const QRect bar = f.StatusBar1->geometry();
    EXPECT_EQ(bar.bottom(), f.height() - 1);
    EXPECT_EQ(bar.width(), f.width());
    for (QWidget* c : ShownControls(f)) {
        SCOPED_TRACE(c->metaObject()->className());
        EXPECT_TRUE(f.rect().contains(c->geometry())) << c->x() << "," << c->y();
        EXPECT_FALSE(c->geometry().intersects(bar)) << c->x() << "," << c->y();
    }
    for (QWidget* c : {static_cast<QWidget*>(f.BitBtn1), static_cast<QWidget*>(f.ProgressBar1)}) {
        EXPECT_TRUE(c->isVisible());
    }
    // Larger again: nothing moves but the bar.
    const QRect close = f.BitBtn1->geometry();
    f.resize(f.minimumWidth() + 200, f.minimumHeight() + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.BitBtn1->geometry(), close);
    EXPECT_EQ(f.StatusBar1->geometry().bottom(), f.height() - 1);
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
    f.BitBtn7->click();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 3);
    QCoreApplication::processEvents();
    // What each column's contents need, as the header measures it for a column sized to them.
    QHeaderView* header = f.ListView1->header();
    for (int column = 0; column < 3; ++column) {
        const int shown = f.ListView1->columnWidth(column);
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        QCoreApplication::processEvents();
        const int needed = header->sectionSize(column);
        header->setSectionResizeMode(column, mode);
        if (mode == QHeaderView::Fixed) header->resizeSection(column, shown);
        QCoreApplication::processEvents();
        EXPECT_GE(shown, needed) << column;
        EXPECT_EQ(f.ListView1->columnWidth(column), shown) << column;
    }
}

}  // namespace
}  // namespace ncferry::app::testing
