// A person at the screen: mouse clicks and keys given to a window as the window system gives
// them (to its native window first, which hands them to the widget under the pointer or with
// the focus), and answers to the real modal windows the window opens, given from inside the
// modal loop that shows them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/popup_menu.h"

namespace ncferry::app::testing {

// The window-system clock of the events given here; each event a little after the last.
inline int& PersonClock() {
    static int ms = 1'000'000;
    return ms;
}

inline QWindow* NativeWindow(QWidget* w) {
    return w->window()->windowHandle();
}

inline QPoint InWindow(QWidget* w, QPoint at) {
    return w->mapTo(w->window(), at);
}

// A mouse event at `at` of `w` (its centre when null), `afterMs` after the last one.
inline void MouseEvent(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at = {},
                       Qt::MouseButtons held = Qt::NoButton, int afterMs = 20) {
    if (at.isNull()) at = w->rect().center();
    QWindow* window = NativeWindow(w);
    const QPointF local = InWindow(w, at);
    PersonClock() += afterMs;
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, button, type,
                        Qt::NoModifier, PersonClock());
}

// A click: press and release. A click long after the last one starts no double-click.
inline void Click(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton,
                  int afterMs = 1000) {
    MouseEvent(w, QEvent::MouseButtonPress, button, at, button, afterMs);
    MouseEvent(w, QEvent::MouseButtonRelease, button, at, Qt::NoButton, 30);
}

// The second click of a double-click, at `at` of `w` (which may be another window than the
// first click's, as when the first one closed the window under the pointer).
inline void SecondClick(QWidget* w, QPoint at = {}) {
    MouseEvent(w, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton, 80);
    MouseEvent(w, QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton, 30);
}

inline void DoubleClick(QWidget* w, QPoint at = {}) {
    Click(w, at);
    SecondClick(w, at);
}

// A key pressed and let go in the window of `w`; the window hands it to its focus widget.
inline void Key(QWidget* w, Qt::Key key, const QString& text = {}) {
    QWindow* window = NativeWindow(w);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

// A key held down: the press, then the window system's repeats.
inline void KeyHeld(QWidget* w, Qt::Key key, const QString& text, int repeats) {
    qt_handleKeyEvent(NativeWindow(w), QEvent::KeyPress, key, Qt::NoModifier, text);
    for (int i = 0; i < repeats; ++i) {
        // The window may change under a held key: the repeats go where the keyboard now is.
        QWidget* focus = QApplication::activeModalWidget();
        QWindow* window = focus ? NativeWindow(focus) : NativeWindow(w);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text, true);
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, true);
        QCoreApplication::processEvents();
    }
}

inline void KeyUp(QWidget* w, Qt::Key key, const QString& text) {
    QWidget* focus = QApplication::activeModalWidget();
    qt_handleKeyEvent(focus ? NativeWindow(focus) : NativeWindow(w), QEvent::KeyRelease, key,
                      Qt::NoModifier, text);
}

inline void TypeKeys(QWidget* w, const QString& text) {
    for (const QChar c : text) Key(w, Qt::Key(c.toUpper().unicode()), QString(c));
}

// The popup menu open now, as a person sees it, or null.
inline QMenu* OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

// The entry of an item of `menu` in the menu shown for it: the items, separators included,
// in their order.
inline QAction* ItemAction(QMenu* shown, const ui::PopupMenu& menu, const ui::MenuItem* item) {
    const auto& items = menu.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == item) return shown->actions().value(static_cast<qsizetype>(i));
    }
    return nullptr;
}

// The button of a dialog with this caption (a standard button's text, "OK", "Cancel", ...).
inline QAbstractButton* ButtonOf(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == text) return b;
    }
    return nullptr;
}

// Answers the modal windows the window opens, one answer for each, in order, from inside the
// modal loop that shows them. An answer gets the modal window as it shows.
class Answers {
  public:
    using Answer = std::function<void(QWidget* modal)>;

    Answers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    Answers& Then(Answer answer) {
        queue_.push_back(std::move(answer));
        return *this;
    }
    // The modal windows answered so far, and their texts (a message box's text, else title).
    int Given() const { return given_; }
    const std::vector<QString>& Texts() const { return texts_; }
    bool AllGiven() const { return queue_.empty(); }

  private:
    void Look() {
        // A dialog shown again (asked once more) is a new question.
        if (last_ && !last_->isVisible()) last_ = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            waiting_.invalidate();
            return;
        }
        // An answer not taken, or a question nobody expected: the test fails rather than
        // hang in the modal loop.
        if (modal == last_ || queue_.empty()) {
            if (!waiting_.isValid()) waiting_.start();
            if (waiting_.elapsed() > kPatienceMs) {
                ADD_FAILURE() << (modal == last_ ? "the answer was not taken by: "
                                                 : "a question no answer was given for: ")
                              << TextOf(modal).toStdString();
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                modal->hide();
                waiting_.invalidate();
            }
            return;
        }
        waiting_.invalidate();
        // Shown and ready for input: exposed, laid out.
        if (!modal->windowHandle() || !modal->windowHandle()->isExposed()) return;
        last_ = modal;
        texts_.push_back(TextOf(modal));
        Answer answer = std::move(queue_.front());
        queue_.pop_front();
        ++given_;
        answer(modal);
    }

    static QString TextOf(QWidget* modal) {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        return box ? box->text() : modal->windowTitle();
    }

    static constexpr int kPatienceMs = 8000;
    QTimer timer_;
    QElapsedTimer waiting_;
    std::deque<Answer> queue_;
    QPointer<QWidget> last_;
    int given_ = 0;
    std::vector<QString> texts_;
};

// Common answers.
inline Answers::Answer ClickButton(const QString& text) {
    return [text](QWidget* modal) {
        QAbstractButton* b = ButtonOf(modal, text);
        if (!b) {
            ADD_FAILURE() << "no button " << text.toStdString();
            return;
        }
        Click(b);
    };
}

inline Answers::Answer KeyAnswer(Qt::Key key, const QString& text = {}) {
    return [key, text](QWidget* modal) { Key(modal, key, text); };
}

// A file dialog answered with a path typed into its name field and Enter; a completion that
// shows meanwhile is dismissed first, as a person would.
inline void TypeFileName(QWidget* dialog, const std::filesystem::path& path) {
    ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    Click(name);
    Key(name, Qt::Key_End);
    for (int i = 0; i < 400 && !name->text().isEmpty(); ++i)
        Key(name, Qt::Key_Backspace, QStringLiteral("\b"));
    TypeKeys(name, QString::fromStdString(path.string()));
    if (QWidget* popup = QApplication::activePopupWidget())
        Key(popup, Qt::Key_Escape, QStringLiteral("\x1b"));
    Key(dialog, Qt::Key_Return, QStringLiteral("\r"));
}

}  // namespace ncferry::app::testing
