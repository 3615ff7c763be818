#include "app/input_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace ncferry::app {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

bool IsEscape(QEvent* event) {
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// Input for a modal window the operation shows (a question, an error box, an input box, a file
// dialog, the save-path dialog) and for the popups of its controls (a list's drop-down, the
// file name's completion, which Qt makes without a parent) is its own. Qt hands a person's
// input to the dialog's native window first and only then to the widget under the pointer or
// with the focus, so both are let through; the main window and whatever belongs to it stay
// closed.
bool ForModalWindow(QObject* watched, const QWidget& main) {
    for (QWidget* w = InputWidget(watched); w; w = w->parentWidget()) {
        w = w->window();
        if (w == &main) return false;
        if (w->isModal()) return true;
        if (w->windowType() == Qt::Popup && QApplication::activeModalWidget()) return true;
    }
    return false;
}

}  // namespace

QWidget* InputWidget(QObject* receiver) {
    if (!receiver) return nullptr;
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver);
    if (!receiver->isWindowType()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == receiver) return w;
    }
    return nullptr;
}

InputGuard::InputGuard(QWidget& mainWindow) : main_(mainWindow) {
    qApp->installEventFilter(this);
}

InputGuard::~InputGuard() {
    if (qApp) qApp->removeEventFilter(this);
}

void InputGuard::Hold() {
    ++depth_;
}

void InputGuard::Release() {
    if (--depth_ > 0 || !closeRequested_) return;
    closeRequested_ = false;
    // Once the handler that held the guard has returned.
    QMetaObject::invokeMethod(&main_, &QWidget::close, Qt::QueuedConnection);
}

void InputGuard::CloseModalWindows() {
    QWidget* modal = QApplication::activeModalWidget();
    if (depth_ == 0 || !closeRequested_ || !modal || modal == &main_) return;
    modal->close();
    // One that will not close is left to the person; the next one (the dialog under it, or
    // a box the operation shows on its way out) goes the same way.
    if (modal->isVisible()) return;
    QMetaObject::invokeMethod(this, &InputGuard::CloseModalWindows, Qt::QueuedConnection);
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (depth_ == 0) return false;
    if (event->type() == QEvent::Close && watched == &main_) {
        closeRequested_ = true;
        // Unanswered, a close event counts as accepted.
        event->ignore();
        // A question of the operation that is open meanwhile goes as its Esc would.
        QMetaObject::invokeMethod(this, &InputGuard::CloseModalWindows, Qt::QueuedConnection);
        return true;
    }
    if (!IsUserInput(event->type()) || IsEscape(event) || ForModalWindow(watched, main_)) {
        return false;
    }
    return true;
}

}  // namespace ncferry::app
