#include "ui/qt/input_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "ui/form.h"
#include "ui/qt/keys.h"
#include "ui/qt/native.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_toolkit.h"

namespace ncferry::ui::qt {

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

bool IsEscape(const QEvent* event) {
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
           static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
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

InputTarget Classify(QObject* receiver, const QWidget* mainWindow) {
    // Qt hands a person's input to the native window first and only then to the widget under
    // the pointer or with the focus; the windows it passes through on the way up decide.
    // A popup while a modal window is open belongs to it (a list's drop-down, a file name's
    // completion, which Qt makes without a parent).
    for (QWidget* w = InputWidget(receiver); w; w = w->parentWidget()) {
        w = w->window();
        if (w == mainWindow) return InputTarget::MainWindow;
        if (w->isModal()) return InputTarget::ModalWindow;
        if (w->windowType() == Qt::Popup) {
            return QApplication::activeModalWidget() ? InputTarget::PopupOfModal
                                                     : InputTarget::Popup;
        }
    }
    // Nothing of a window of ours, or a window of its own (the preview) that is not modal.
    return InputWidget(receiver) ? InputTarget::OtherForm : InputTarget::MainWindow;
}

InputFilter::InputFilter(QtToolkit& kit) : kit_(kit) {
    qApp->installEventFilter(this);
}

InputFilter::~InputFilter() {
    if (qApp) qApp->removeEventFilter(this);
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
    const InputAdmission& admission = kit_.Admission();
    if (!admission.Held() || !IsUserInput(event->type())) return false;
    return !admission.Admits(Classify(watched, kit_.MainWidget()), IsEscape(event));
}

KeyPreview::KeyPreview() {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Once a key, before the widget it is for. A key from the window system reaches the
    // native window first, which hands it to its focus widget (and Qt offers it to each parent
    // after); a key sent to a widget by the program goes to that widget alone.
    QWidget* window = nullptr;
    if (watched->isWindowType()) {
        QWidget* w = InputWidget(watched);
        // A popup or a grab takes the keys from every window meanwhile.
        if (!w || QApplication::activePopupWidget() || QWidget::keyboardGrabber()) return false;
        window = w;
    } else if (watched->isWidgetType() && !event->spontaneous()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = widget->window()->focusWidget();
        if (focus ? widget != focus : !widget->isWindow()) return false;
        window = widget->window();
    } else {
        return false;
    }
    Form* form = FormOf(window);
    return form && form->PersonKey(FromQtKey(*static_cast<QKeyEvent*>(event)));
}

}  // namespace ncferry::ui::qt
