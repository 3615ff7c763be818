#include "app/input_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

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

// Input for a modal dialog the operation shows (a question, the save-path dialog) is its own.
bool ForModalDialog(QObject* watched) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !watched->isWidgetType()) return false;
    const QWidget* w = static_cast<QWidget*>(watched);
    return w == modal || modal->isAncestorOf(w);
}

}  // namespace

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

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (depth_ == 0) return false;
    if (event->type() == QEvent::Close && watched == &main_) {
        closeRequested_ = true;
        // Unanswered, a close event counts as accepted.
        event->ignore();
        return true;
    }
    if (!IsUserInput(event->type()) || IsEscape(event) || ForModalDialog(watched)) return false;
    return true;
}

}  // namespace ncferry::app
