#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>

#include "ui/qt/keys.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_person.h"
#include "ui/qt/qt_text.h"

namespace ncferry::ui::qt::testing {

namespace {

// The window-system clock of the events given here; each event a little after the last, and
// never back in time across the persons of one program.
int& Clock() {
    static int ms = 1'000'000;
    return ms;
}

QPoint ToPoint(Point p) {
    return QPointF(p.x, p.y).toPoint();
}

QWidget* Required(Control& control) {
    QWidget* w = WidgetOf(control);
    if (!w) ADD_FAILURE() << "no widget for " << control.Name();
    return w;
}

// A window under a modal one takes no input from the window system.
bool Blocked(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && w->window() != modal && !modal->isAncestorOf(w);
}

QString TextOf(QWidget* modal) {
    const auto* box = qobject_cast<QMessageBox*>(modal);
    return box ? box->text() : QString();
}

QAbstractButton* ButtonOf(QWidget* window, const QString& caption) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == caption) return b;
    }
    return nullptr;
}

}  // namespace

// Sees each modal window as it shows and as it goes, however briefly it was there.
class QtPerson::Watch final : public QObject {
  public:
    explicit Watch(QtPerson& person) : person_(person) { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
            watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) {
                if (event->type() == QEvent::Show) {
                    person_.Shown(w);
                } else {
                    person_.Gone(w);
                }
            }
        }
        return false;
    }

  private:
    QtPerson& person_;
};

QtPerson::QtPerson(QtToolkit& kit) : kit_(kit), watch_(std::make_unique<Watch>(*this)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
}

QtPerson::~QtPerson() = default;

ui::testing::ModalSeen QtPerson::SeenOf(QWidget* modal) {
    ui::testing::ModalSeen seen;
    seen.title = ToStdString(modal->windowTitle());
    seen.text = ToStdString(TextOf(modal));
    seen.form = FormOf(modal);
    return seen;
}

void QtPerson::Shown(QWidget* modal) {
    for (const auto& w : unanswered_) {
        if (w == modal) return;
    }
    unanswered_.push_back(modal);
}

void QtPerson::Gone(QWidget* modal) {
    // Shown again, even before the timer looks, it is a new question.
    if (modal == last_) last_ = nullptr;
    const auto it = std::find(unanswered_.begin(), unanswered_.end(), modal);
    if (it == unanswered_.end()) return;
    unanswered_.erase(it);
    // Closed by the program before the person got to it: its answer is spent all the same.
    seen_.push_back(SeenOf(modal));
    if (!answers_.empty()) answers_.pop_front();
}

void QtPerson::Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at,
                     Qt::MouseButtons held, int afterMs) {
    // No one clicks a window that is not on the screen.
    QWindow* window = w->window()->windowHandle();
    if (!window || !w->window()->isVisible()) return;
    const QPointF local = w->mapTo(w->window(), at);
    Clock() += afterMs;
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, button, type,
                        Qt::NoModifier, Clock());
}

void QtPerson::ClickWidget(QWidget* w, QPoint at, Qt::MouseButton button) {
    // Long after the last one: it starts no double-click.
    Mouse(w, QEvent::MouseButtonPress, button, at, button, 1000);
    Mouse(w, QEvent::MouseButtonRelease, button, at, Qt::NoButton, 30);
}

void QtPerson::KeyTo(QWindow* window, const KeyEvent& key) {
    if (!window) return;
    const QtKey k = ToQtKey(key);
    qt_handleKeyEvent(window, QEvent::KeyPress, k.key, k.modifiers, k.text, key.autoRepeat);
    qt_handleKeyEvent(window, QEvent::KeyRelease, k.key, k.modifiers, k.text, key.autoRepeat);
}

void QtPerson::Click(Control& control) {
    if (QWidget* w = Required(control)) ClickWidget(w, w->rect().center());
}

void QtPerson::ClickAt(Control& control, Point at) {
    if (QWidget* w = Required(control)) ClickWidget(w, ToPoint(at));
}

void QtPerson::DoubleClickAt(Control& control, Point at) {
    QWidget* w = Required(control);
    if (!w) return;
    ClickWidget(w, ToPoint(at));
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, ToPoint(at), Qt::LeftButton, 80);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, ToPoint(at), Qt::NoButton, 30);
}

void QtPerson::RightClickAt(Control& control, Point at) {
    if (QWidget* w = Required(control)) ClickWidget(w, ToPoint(at), Qt::RightButton);
}

void QtPerson::ChooseMenuItem(const std::string& caption) {
    // A person gives the menu a moment to show before going for its item; with none open
    // there is nothing to choose.
    QMenu* menu = nullptr;
    PumpUntil(
        [&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        kMenuMs);
    if (!menu || !menu->isVisible()) return;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() ||
            action->text().remove(QLatin1Char('&')) != ToQString(caption)) {
            continue;
        }
        const QPoint at = menu->actionGeometry(action).center();
        Mouse(menu, QEvent::MouseMove, Qt::NoButton, at, Qt::NoButton, 200);
        ClickWidget(menu, at);
        return;
    }
    ADD_FAILURE() << "no menu item " << caption;
}

void QtPerson::Focus(Control& control) {
    QWidget* w = WidgetOf(control);
    if (!w || !w->isVisible() || !w->isEnabled()) return;
    // As Tab would bring it there, without a click that moves a caret or presses a button.
    if (w->window()->focusWidget() != w && !w->isAncestorOf(w->window()->focusWidget())) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

void QtPerson::Type(Control& control, const std::string& text) {
    QWidget* w = Required(control);
    if (!w) return;
    Focus(control);
    for (const KeyEvent& key : Person::KeysOf(text)) KeyTo(w->window()->windowHandle(), key);
}

void QtPerson::Key(Control& control, const KeyEvent& key) {
    QWidget* w = Required(control);
    if (!w) return;
    Focus(control);
    KeyTo(w->window()->windowHandle(), key);
}

void QtPerson::ChooseItem(ComboBox& box, int index) {
    auto* combo = qobject_cast<QComboBox*>(Required(box));
    if (!combo) return;
    // A click on the arrow opens the list.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.subControls = QStyle::SC_All;
    const QPoint arrow =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo)
            .center();
    ClickWidget(combo, arrow);
    QAbstractItemView* view = combo->view();
    if (!view->isVisible()) return;
    const QModelIndex item = view->model()->index(index, combo->modelColumn());
    // A row below or above the list's window is scrolled to first, as with the wheel.
    if (!view->viewport()->rect().contains(view->visualRect(item))) {
        view->scrollTo(item);
        QCoreApplication::processEvents();
    }
    const QRect row = view->visualRect(item);
    if (row.isEmpty()) return;
    // The pointer goes down the list to the row, away from where the list was opened, and
    // clicks it.
    const QPoint at(row.left() + std::min(8, row.width() / 2), row.center().y());
    Mouse(view->viewport(), QEvent::MouseMove, Qt::NoButton, at, Qt::NoButton, 200);
    Mouse(view->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton, 200);
    Mouse(view->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton, 30);
}

void QtPerson::CloseBox(Form& form) {
    QWidget* w = WidgetOf(form);
    if (!w || !w->isVisible() || Blocked(w)) return;
    // The window system's close request, as its close box gives it.
    w->windowHandle()->close();
}

void QtPerson::PressKey(const KeyEvent& key) {
    // An open popup has the keyboard, then a modal window, then the window last active.
    QWidget* to = QApplication::activePopupWidget();
    if (!to) to = QApplication::activeModalWidget();
    if (!to) to = QApplication::activeWindow();
    if (!to && kit_.MainForm()) to = WidgetOf(*kit_.MainForm());
    KeyTo(to ? to->window()->windowHandle() : QGuiApplication::focusWindow(), key);
}

void QtPerson::Escape() {
    PressKey(KeyEvent{.key = ui::Key::Escape});
}

void QtPerson::ClickValue(ValueList& list, int row) {
    auto* table = qobject_cast<QAbstractItemView*>(Required(list));
    if (!table) return;
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    if (cell.isEmpty()) return;
    ClickWidget(table->viewport(), cell.center());
}

void QtPerson::Wheel(Control& control, Point at, double steps) {
    QWidget* w = Required(control);
    if (!w || Blocked(w)) return;
    QWindow* window = w->window()->windowHandle();
    const QPointF local = w->mapTo(w->window(), ToPoint(at));
    QWheelEvent e(local, window->mapToGlobal(local), QPoint(),
                  QPoint(0, static_cast<int>(steps * 120)), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    Clock() += 20;
    e.setTimestamp(static_cast<quint64>(Clock()));
    QCoreApplication::sendEvent(window, &e);
}

void QtPerson::Drag(Control& control, Point from, Point to) {
    QWidget* w = Required(control);
    if (!w) return;
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, ToPoint(from), Qt::LeftButton, 1000);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        const Point p{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps};
        Mouse(w, QEvent::MouseMove, Qt::NoButton, ToPoint(p), Qt::LeftButton, 20);
    }
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, ToPoint(to), Qt::NoButton, 20);
}

void QtPerson::Expect(Answer answer) {
    answers_.push_back(std::move(answer));
}

void QtPerson::Look() {
    // A window shown again (asked once more) is a new question.
    if (last_ && !last_->isVisible()) last_ = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        waiting_.invalidate();
        return;
    }
    // An answer not taken, or a question nobody expected: the test fails rather than hang in
    // the modal loop, and the window goes as its Esc would close it.
    if (modal == last_ || answers_.empty()) {
        if (!waiting_.isValid()) waiting_.start();
        if (waiting_.elapsed() > kPatienceMs) {
            ADD_FAILURE() << (modal == last_ ? "the answer was not taken by: "
                                             : "a modal window no answer was left for: ")
                          << modal->windowTitle().toStdString() << " "
                          << TextOf(modal).toStdString();
            waiting_.invalidate();
            KeyTo(modal->windowHandle(), KeyEvent{ui::Key::Escape, {}, false, false, false, false});
            if (modal->isVisible()) modal->close();
        }
        return;
    }
    waiting_.invalidate();
    // Shown and ready for input: exposed, laid out.
    if (!modal->windowHandle() || !modal->windowHandle()->isExposed()) return;
    last_ = modal;
    unanswered_.erase(std::remove(unanswered_.begin(), unanswered_.end(), modal),
                      unanswered_.end());
    const ui::testing::ModalSeen seen = SeenOf(modal);
    seen_.push_back(seen);
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(*this, seen);
}

void QtPerson::ClickButton(const std::string& caption) {
    QWidget* modal = QApplication::activeModalWidget();
    QAbstractButton* b = modal ? ButtonOf(modal, ToQString(caption)) : nullptr;
    if (!b) {
        ADD_FAILURE() << "no button " << caption;
        return;
    }
    ClickWidget(b, b->rect().center());
}

void QtPerson::TypeAndEnter(const std::string& text) {
    QWidget* modal = QApplication::activeModalWidget();
    QLineEdit* edit = nullptr;
    if (modal) {
        for (QLineEdit* e : modal->findChildren<QLineEdit*>()) {
            if (e->isVisible()) {
                edit = e;
                break;
            }
        }
    }
    if (!edit) {
        ADD_FAILURE() << "no one-line edit to type into";
        return;
    }
    if (modal->focusWidget() != edit) edit->setFocus(Qt::OtherFocusReason);
    QWindow* window = modal->windowHandle();
    // What the box offers goes: all of it selected, then typed over.
    KeyTo(window, KeyEvent{ui::Key::Other, "a", true, false, false, false});
    for (const KeyEvent& key : Person::KeysOf(text)) KeyTo(window, key);
    KeyTo(window, KeyEvent{ui::Key::Enter, {}, false, false, false, false});
}

void QtPerson::ChooseFile(const std::string& path) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        ADD_FAILURE() << "no file dialog open";
        return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << "the file dialog has no name field";
        return;
    }
    ClickWidget(name, name->rect().center());
    QWindow* window = dialog->windowHandle();
    KeyTo(window, KeyEvent{ui::Key::Other, "a", true, false, false, false});
    for (const KeyEvent& key : Person::KeysOf(path)) {
        if (key.key != ui::Key::Enter) KeyTo(window, key);
    }
    // A completion that shows meanwhile is dismissed first, as a person would.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        KeyTo(popup->windowHandle(), KeyEvent{ui::Key::Escape, {}, false, false, false, false});
    }
    KeyTo(window, KeyEvent{ui::Key::Enter, {}, false, false, false, false});
}

bool QtPerson::PumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms) return false;
        // The person's own timer wakes the loop every few milliseconds.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace ncferry::ui::qt::testing
