// What only Qt's own input handling decides, given as the window system gives it: the keypad's
// Enter, a held key's repeats (marked and unmarked, as the X11 plug-in sends them), the second
// click of a double-click landing where a closed box was, and the keyboard's way through Qt's
// list view and menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <chrono>

#include "app/person_window.h"
#include "app/qt/qt_widgets.h"
#include "browser/gui/window_texts.h"
#include "browser/remote_commands.h"
#include "ui/qt/qt_person.h"

namespace ncferry::app::testing {
namespace {

using Clock = std::chrono::steady_clock;
using ui::qt::testing::QtPerson;
using ui::testing::ModalSeen;

QWindow* NativeWindow(QWidget* w) {
    return w->window()->windowHandle();
}

// A key pressed and let go in the window of `w`, by its Qt key code.
void QtKey(QWidget* w, Qt::Key key, const QString& text = {}) {
    qt_handleKeyEvent(NativeWindow(w), QEvent::KeyPress, key, Qt::NoModifier, text);
    qt_handleKeyEvent(NativeWindow(w), QEvent::KeyRelease, key, Qt::NoModifier, text);
}

QWidget* OpenModal() {
    return QApplication::activeModalWidget();
}

QAbstractButton* ButtonOf(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == text) return b;
    }
    return nullptr;
}

// The popup menu open now, and the entry of an item in it (separators count).
QMenu* OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

QAction* ItemAction(QMenu* shown, const ui::PopupMenu& menu, const ui::MenuItem* item) {
    const auto& items = menu.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == item) return shown->actions().value(static_cast<qsizetype>(i));
    }
    return nullptr;
}

// Lets the window work for a while, as time passes at the screen.
void PumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The keypad's Enter is Enter to the read question too.
TEST(PersonQt, KeypadEnterAnswersTheReadQuestion) {
    PersonWindow p;
    Who().Expect(
        [](Person&, const ModalSeen&) { QtKey(OpenModal(), Qt::Key_Enter, QStringLiteral("\r")); });
    p.DoubleClickFile("PART.NC");
    ASSERT_EQ(SeenTexts().size(), 1u);
    EXPECT_EQ(SeenTexts()[0], std::string(kReadQuestion) + "\\PART.NC");
    EXPECT_EQ(p.Form().Memo1Text(), kPart);
    EXPECT_EQ(p.Reads(), 1);
}

// A key held down: its press, then the window system's repeats every 30 ms, wherever the
// keyboard is at the time, until it is let go.
class HeldKey {
  public:
    void Press(QWidget* where, Qt::Key key, const QString& text) {
        key_ = key;
        text_ = text;
        // Where the keyboard goes once the question has gone: the window under it.
        QWidget* w = where->window();
        home_ = w->parentWidget() ? w->parentWidget()->window() : w;
        qt_handleKeyEvent(NativeWindow(where), QEvent::KeyPress, key, Qt::NoModifier, text);
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Every other repeat comes unmarked, as the X11 plug-in gives some of them when
            // the press has not arrived yet as it looks at the release.
            QWindow* at = KeyboardWindow();
            const bool marked = repeats % 2 == 0;
            qt_handleKeyEvent(at, QEvent::KeyRelease, key_, Qt::NoModifier, text_, marked);
            qt_handleKeyEvent(at, QEvent::KeyPress, key_, Qt::NoModifier, text_, marked);
            ++repeats;
        });
        timer_.start();
    }
    void Release() {
        timer_.stop();
        qt_handleKeyEvent(KeyboardWindow(), QEvent::KeyRelease, key_, Qt::NoModifier, text_);
    }
    int repeats = 0;

  private:
    QWindow* KeyboardWindow() const {
        if (QWidget* modal = OpenModal()) return NativeWindow(modal);
        return NativeWindow(home_);
    }
    QTimer timer_;
    QPointer<QWidget> home_;
    Qt::Key key_ = Qt::Key_unknown;
    QString text_;
};

// Enter held down: its first press answers the question; its repeats answer nothing else,
// not the refusal that follows (deleting the NC's system file), which waits for a fresh press.
// Held through a read, they start nothing in the main window.
TEST(PersonHostile, EnterHeldDownOnAQuestion) {
    PersonWindow p;
    WriteBytes(p.nc.Nc("QRXROM.BIN"), "ROM");
    Who().Click(*p.Form().BitBtn7);
    HeldKey held;
    Who().Expect([&](Person&, const ModalSeen&) {
        held.Press(OpenModal(), Qt::Key_Return, QStringLiteral("\r"));
    });
    Who().Expect([&](Person&, const ModalSeen&) {
        QWidget* box = OpenModal();
        PumpFor(400);
        EXPECT_GT(held.repeats, 5);
        EXPECT_TRUE(box->isVisible()) << "a held key answered the refusal";
        held.Release();
        PumpFor(50);  // a hand takes longer than that to press it again
        QtKey(box, Qt::Key_Return, QStringLiteral("\r"));
    });
    p.DeleteByMenu("QRXROM.BIN");
    ASSERT_EQ(SeenTexts().size(), 2u);
    EXPECT_EQ(SeenTexts()[1], browser::kProtectedFileText);
    EXPECT_TRUE(fs::exists(p.nc.Nc("QRXROM.BIN")));

    // On the read question, held through the read and a while after it.
    Who().Expect([&](Person&, const ModalSeen&) {
        held.Press(OpenModal(), Qt::Key_Return, QStringLiteral("\r"));
    });
    held.repeats = 0;
    p.DoubleClickFile("PART.NC");
    PumpFor(400);
    held.Release();
    EXPECT_GT(held.repeats, 5);
    EXPECT_EQ(Who().Seen().size(), 3u);
    EXPECT_EQ(p.Reads(), 1);
    EXPECT_EQ(p.Form().Memo1Text(), kPart);
    EXPECT_EQ(OpenModal(), nullptr);
}

// A double-click on OK: the first click answers; the second lands where OK was, on the main
// window once the box has gone, and is taken by nothing there.
TEST(PersonHostile, DoubleClickOnOk) {
    PersonWindow p;
    TForm1& f = p.Form();
    // Whatever lies under OK counts the clicks that reach it.
    struct Counter : QObject {
        int clicks = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            clicks +=
                e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
            return false;
        }
    } counter;
    QPoint okAt;
    bool secondGiven = false;
    Who().Expect([&](Person&, const ModalSeen&) {
        QAbstractButton* ok = ButtonOf(OpenModal(), QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        okAt = ok->mapToGlobal(ok->rect().center());
        QWidget* window = Widget(f);
        QWidget* under = window->childAt(window->mapFromGlobal(okAt));
        ASSERT_NE(under, nullptr);
        under->installEventFilter(&counter);
        QtPerson::ClickWidget(ok, ok->rect().center());
        // Once the refusal's handler has returned and the window is open to input again.
        f.Defer(
            [&] {
                const QPoint at = Widget(f)->mapFromGlobal(okAt);
                QtPerson::Mouse(Widget(f), QEvent::MouseButtonPress, Qt::LeftButton, at,
                                Qt::LeftButton, 80);
                QtPerson::Mouse(Widget(f), QEvent::MouseButtonRelease, Qt::LeftButton, at,
                                Qt::NoButton, 30);
                secondGiven = true;
            },
            50);
    });
    Who().Click(*f.BitBtn10);  // the memo is empty: the refusal
    ASSERT_TRUE(PumpUntil([&] { return secondGiven; }, 5000));
    PumpFor(100);
    EXPECT_EQ(Who().Seen().size(), 1u);
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_EQ(OpenModal(), nullptr);
    // A double-click of its own, later, is a double-click again.
    Who().Expect(
        [](Person& person, const ModalSeen&) { person.PressKey(Person::Named(ui::Key::Enter)); });
    p.DoubleClickFile("PART.NC");
    EXPECT_EQ(Who().Seen().size(), 2u);
    EXPECT_EQ(p.Reads(), 1);
}

// A read started from the keyboard (the row chosen with the arrow keys, the menu key, the
// menu's "Read NC System File", Enter on the question) stops at Esc, with the abort block.
TEST(PersonHostile, EscapeStopsAReadStartedFromTheKeyboard) {
    PersonWindow p({"--fault", "delay:1", "--fault-delay", "20"});
    WriteBytes(p.nc.Nc("BIG.NC"), std::string(246 * 300, 'r'));
    TForm1& f = p.Form();
    Who().Click(*f.BitBtn7);
    ASSERT_EQ(RowNames(f).front(), "BIG.NC");
    auto* list = Widget<QAbstractItemView>(*f.ListView1);
    ASSERT_NE(list, nullptr);
    Who().ClickRow(*f.ListView1, p.Row("PART.NC"));
    QtKey(Widget(f), Qt::Key_Up);
    ASSERT_EQ(list->currentIndex().row(), p.Row("BIG.NC"));
    p.nc.Requests();
    Who().Expect([&](Person&, const ModalSeen&) {
        QtKey(OpenModal(), Qt::Key_Return, QStringLiteral("\r"));
        // Some blocks into the read.
        f.Defer([&] { QtKey(Widget(f), Qt::Key_Escape, QStringLiteral("\x1b")); }, 400);
    });
    // The menu key, as the window system hands it on: a context menu asked from the keyboard,
    // for the widget with the focus (its own plug-in does that on X11).
    QtKey(Widget(f), Qt::Key_Menu);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QRect current = list->visualRect(list->currentIndex());
    const QPoint at = list->viewport()->mapTo(list, current.center());
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, list->mapToGlobal(at));
    QCoreApplication::sendEvent(list, &menuKey);
    QMenu* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
    for (int i = 0; i < 3; ++i) QtKey(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), ItemAction(menu, f.PopupMenu1, f.N4));
    QtKey(menu, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(PumpUntil([&] { return !p.nc.State().gate.Busy(); }, 20000));
    EXPECT_EQ(Who().Seen().size(), 1u);
    const auto requests = p.nc.Requests();
    int aborts = 0;
    for (const Traced& t : requests) aborts += t.block == kAbortBlock;
    EXPECT_EQ(aborts, 1);
    EXPECT_LT(requests.size(), 250u);
    EXPECT_GT(requests.size(), 2u);
    EXPECT_TRUE(f.Visible());
}

}  // namespace
}  // namespace ncferry::app::testing
