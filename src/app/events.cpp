/*
 * Connects the controls of the three windows to their handlers, with small helpers for buttons,
 * radio buttons and context menus. Each connection has a form or a menu as its context object, so
 * it ends when either side is destroyed. A Wire function runs once per window, after its controls
 * exist; a second call would make every handler run twice.
 */
#include "app/events.h"

#include <QAbstractItemView>

#include "app/form1.h"
#include "app/form2.h"
#include "devices/gui/form3.h"

namespace ncferry::app {

namespace {

// The handlers take no argument, so Qt drops the checked flag that the signal carries.
void Clicked(QAbstractButton* button, TForm1& form, void (TForm1::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, &form, handler);
}

// A radio button's click handler runs when it becomes checked, by the user or from code, and
// not when it is clicked while checked already.
void Checked(QRadioButton* button, TForm1& form, void (TForm1::*handler)()) {
    // Choosing RB2 while RB1 is checked toggles both buttons; the test drops RB1's change to
    // unchecked, so RB2Click alone runs.
    QObject::connect(button, &QAbstractButton::toggled, &form, [&form, handler](bool checked) {
        if (checked) (form.*handler)();
    });
}

// An item view reports the position in its viewport's coordinates, so the viewport does the
// mapping; the view itself would be off by its frame and header. popup() returns at once, without
// waiting for a choice.
void ContextMenu(QAbstractItemView* view, QMenu* menu) {
    QObject::connect(
        view, &QWidget::customContextMenuRequested, menu,
        [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
}

}  // namespace

// TForm1 calls this after CreateControls, so the first items and the checked RB1 set there run no
// handler.
void WireForm1(TForm1& f) {
    QObject::connect(f.CB1, &ComboBox::Change, &f, &TForm1::CB1Change);
    QObject::connect(f.CB2, &ComboBox::Change, &f, &TForm1::CB2Change);
    // The box is passed as sender in place of the form: FormCreate then leaves the ID list
    // unfilled and turns the change down while the gate is busy.
    QObject::connect(f.CB3, &ComboBox::Change, &f, [&f] { f.FormCreate(f.CB3); });
    QObject::connect(f.CB4, &ComboBox::Change, &f, [&f] { f.FormCreate(f.CB4); });

    // Goes through close(), so closeEvent can still ask about a running DNC job and refuse.
    QObject::connect(f.BitBtn1, &QAbstractButton::clicked, &f, &QWidget::close);
    Clicked(f.BitBtn4, f, &TForm1::BitBtn4Click);
    Clicked(f.BitBtn7, f, &TForm1::BitBtn7Click);
    Clicked(f.BitBtn8, f, &TForm1::BitBtn8Click);
    Clicked(f.BitBtn10, f, &TForm1::BitBtn10Click);
    Clicked(f.Button2, f, &TForm1::Button2Click);
    Clicked(f.Button3, f, &TForm1::Button3Click);
    Clicked(f.BitBtn2, f, &TForm1::BitBtn2Click);
    Clicked(f.BitBtn3, f, &TForm1::BitBtn3Click);
    Clicked(f.BitBtn5, f, &TForm1::BitBtn5Click);
    Clicked(f.BitBtn6, f, &TForm1::BitBtn6Click);
    Clicked(f.BitBtn9, f, &TForm1::BitBtn9Click);
    Clicked(f.BitBtn11, f, &TForm1::BitBtn11Click);
    Clicked(f.BitBtn12, f, &TForm1::BitBtn12Click);
    Checked(f.RB1, f, &TForm1::RB1Click);
    Checked(f.RB2, f, &TForm1::RB2Click);

    QObject::connect(f.ListView1, &QAbstractItemView::clicked, &f, &TForm1::ListView1Click);
    QObject::connect(f.ListView1, &QAbstractItemView::doubleClicked, &f,
                     &TForm1::ListView1DblClick);
    QObject::connect(f.ListView2, &QAbstractItemView::doubleClicked, &f,
                     &TForm1::ListView2DblClick);
    ContextMenu(f.ListView1, f.PopupMenu1);
    ContextMenu(f.ListView2, f.PopupMenu1);

    QObject::connect(f.N1, &QAction::triggered, &f, &TForm1::BitBtn7Click);
    QObject::connect(f.N2, &QAction::triggered, &f, &TForm1::BitBtn8Click);
    // The same menu opens over both lists, but this entry runs ListView1's handler wherever it was
    // opened.
    QObject::connect(f.N4, &QAction::triggered, &f, &TForm1::ListView1DblClick);
    QObject::connect(f.N5, &QAction::triggered, &f, &TForm1::N5Click);
    QObject::connect(f.NC1, &QAction::triggered, &f, &TForm1::NC1Click);
    QObject::connect(f.N7, &QAction::triggered, &f, &TForm1::N7Click);
}

void WireForm2(TForm2& f) {
    QObject::connect(f.BitBtn1, &QAbstractButton::clicked, &f, &TForm2::BitBtn1Click);
    QObject::connect(f.BitBtn2, &QAbstractButton::clicked, &f, &TForm2::BitBtn2Click);
    QObject::connect(f.SpeedButton1, &QAbstractButton::clicked, &f, &TForm2::SpeedButton1Click);
}

void WireForm3(TForm3& f) {
    QObject::connect(f.BitBtn1, &QAbstractButton::clicked, &f, &TForm3::BitBtn1Click);
    QObject::connect(f.BitBtn2, &QAbstractButton::clicked, &f, &TForm3::BitBtn2Click);
    QObject::connect(f.BitBtn3, &QAbstractButton::clicked, &f, &TForm3::BitBtn3Click);
    QObject::connect(f.BitBtn4, &QAbstractButton::clicked, &f, &TForm3::BitBtn4Click);
}

}  // namespace ncferry::app
