// The main window as a person sees it: no caption cut off, the list's names whole, and a
// smallest size at which every control still shows, with the DNC controls shown or hidden.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>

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

// Every button, label and radio button is as wide as its caption needs (after the captions
// of start-up): "停止DNC加工" and its neighbours included.
TEST_P(MainWindowLayout, CaptionsAreWhole) {
    for (QWidget* c : ShownControls(Form())) {
        QString caption;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) caption = b->text();
        else if (auto* l = qobject_cast<QLabel*>(c)) caption = l->text();
        else continue;
        EXPECT_GE(c->width(), c->sizeHint().width()) << caption.toStdString();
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
    for (const char* name : {"QRXROM.BIN", "ABCDEFGH.NCPRG", "PART.NC"}) WriteBytes(nc.Nc(name), "G0\r\n");
    WriteBytes(nc.Nc("ABCDEFGH.NCPRG"), std::string(999'999, 'x'));
    TForm1& f = nc.Form();
    f.BitBtn7->click();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 3);
    QCoreApplication::processEvents();
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(f.ListView1->columnWidth(column), f.ListView1->sizeHintForColumn(column)) << column;
    }
}

}  // namespace
}  // namespace ncferry::app::testing
