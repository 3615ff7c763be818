#include "ui/qt/qt_toolkit.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "ui/controls.h"
#include "ui/qt/fonts.h"
#include "ui/qt/input_filter.h"
#include "ui/qt/native.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_platform.h"
#include "ui/qt/qt_text.h"
#include "ui/window_queue.h"

namespace ncferry::ui::qt {

namespace {

constexpr const char* kMenuProperty = "ncferryPopupMenu";

class QtMenuPeer final : public PopupMenuPeer {
  public:
    explicit QtMenuPeer(PopupMenu& menu) : menu_(menu) {
        qmenu_.setObjectName(ToQString(menu.Name()));
        qmenu_.setProperty(kMenuProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&menu)));
    }
    void SetItems(const std::vector<const MenuItem*>& items) override {
        qmenu_.clear();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = *items[i];
            if (item.separator) {
                qmenu_.addSeparator();
                continue;
            }
            QAction* action = qmenu_.addAction(ToQString(item.caption));
            action->setEnabled(item.enabled);
            const int index = static_cast<int>(i);
            PopupMenu& menu = menu_;
            QObject::connect(action, &QAction::triggered,
                             [&menu, index] { menu.PersonChose(index); });
        }
    }
    void Popup(Control& over, Point at) override {
        QWidget* widget = WidgetOf(over);
        if (!widget) return;
        qmenu_.popup(widget->mapToGlobal(QPointF(at.x, at.y).toPoint()));
    }

  private:
    PopupMenu& menu_;
    QMenu qmenu_;
};

class QtTimerPeer final : public TimerPeer {
  public:
    explicit QtTimerPeer(Timer& timer) {
        QObject::connect(&qtimer_, &QTimer::timeout, [&timer] { timer.Elapsed(); });
    }
    void Start(int intervalMs, bool singleShot) override {
        qtimer_.setSingleShot(singleShot);
        qtimer_.start(intervalMs);
    }
    void Stop() override { qtimer_.stop(); }

  private:
    QTimer qtimer_;
};

// Wakes the window's thread from any other. Nothing the window's thread reads is made on the
// waking thread: the event a wake posts was made on the window's thread beforehand, and the
// hand-over of it passes our mutex, so the thread checker sees every one (the application's
// filters look at each event before its receiver does). Many wakes before the loop comes round
// make one call.
class QtWake final : public WakePeer {
  public:
    explicit QtWake(std::function<void()> onWake)
        : next_(new QEvent(kWakeEvent)), receiver_(*this), onWake_(std::move(onWake)) {}
    ~QtWake() override {
        // Wakes still under way are ordered before the receiver goes with its posted event.
        std::lock_guard lock(mutex_);
        delete next_;
    }

    void Wake() override {
        std::lock_guard lock(mutex_);
        if (pending_) return;
        pending_ = true;
        QCoreApplication::postEvent(&receiver_, std::exchange(next_, nullptr));
    }

  private:
    static constexpr QEvent::Type kWakeEvent = QEvent::User;

    class Receiver final : public QObject {
      public:
        explicit Receiver(QtWake& wake) : wake_(wake) {}
        bool event(QEvent* e) override {
            {
                std::lock_guard lock(wake_.mutex_);
                if (e->type() != kWakeEvent) return QObject::event(e);
                // The next wake's event, made here; Qt deletes this one after.
                wake_.pending_ = false;
                wake_.next_ = new QEvent(kWakeEvent);
            }
            wake_.onWake_();
            return true;
        }

      private:
        QtWake& wake_;
    };

    std::mutex mutex_;
    bool pending_ = false;    // under mutex_
    QEvent* next_ = nullptr;  // under mutex_; null while a wake is posted
    Receiver receiver_;
    std::function<void()> onWake_;
};

std::unique_ptr<KeyPreview> FirstFilter() {
    if (!qApp) throw std::logic_error("the Qt toolkit needs a QApplication");
    return std::make_unique<KeyPreview>();
}

}  // namespace

QMenu* MenuOf(const PopupMenu& menu) {
    const QVariant key = QVariant::fromValue(reinterpret_cast<quintptr>(&menu));
    for (QWidget* w : QApplication::allWidgets()) {
        auto* qmenu = qobject_cast<QMenu*>(w);
        if (qmenu && qmenu->property(kMenuProperty) == key) return qmenu;
    }
    return nullptr;
}

QtToolkit::QtToolkit()
    : keys_(FirstFilter()),
      platform_(std::make_unique<QtPlatform>()),
      filter_(std::make_unique<InputFilter>(*this)),
      context_(std::make_unique<QObject>()) {
    InstallFontSubstitutes();
    Admission().closeModals = [this] { CloseModalWindows(); };
}

QtToolkit::~QtToolkit() = default;

std::unique_ptr<FormPeer> QtToolkit::CreateFormPeer(Form& form, bool dialog) {
    return MakeFormPeer(*this, form, dialog);
}

std::unique_ptr<ControlPeer> QtToolkit::CreatePeer(Control& control) {
    switch (control.Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            return MakeButtonPeer(control);
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return MakeLabelPeer(control);
        case ControlKind::Edit:
            return MakeEditPeer(control);
        case ControlKind::ComboBox:
            return MakeComboPeer(control);
        case ControlKind::RadioButton:
            return MakeRadioPeer(control);
        case ControlKind::ListView:
            return MakeListViewPeer(control);
        case ControlKind::ListBox:
            return MakeListBoxPeer(control);
        case ControlKind::Memo:
            return MakeMemoPeer(control);
        case ControlKind::ProgressBar:
            return MakeProgressPeer(control);
        case ControlKind::StatusBar:
            return MakeStatusBarPeer(control);
        case ControlKind::ValueList:
            return MakeValueListPeer(control);
        case ControlKind::Canvas:
            return MakeCanvasPeer(control);
    }
    throw std::logic_error("no Qt peer for control " + control.Name());
}

std::unique_ptr<PopupMenuPeer> QtToolkit::CreateMenuPeer(PopupMenu& menu) {
    return std::make_unique<QtMenuPeer>(menu);
}

std::unique_ptr<TimerPeer> QtToolkit::CreateTimerPeer(Timer& timer) {
    return std::make_unique<QtTimerPeer>(timer);
}

std::unique_ptr<WakePeer> QtToolkit::CreateWake(std::function<void()> onWake) {
    return std::make_unique<QtWake>(std::move(onWake));
}

void QtToolkit::Defer(std::function<void()> fn, int ms) {
    QTimer::singleShot(ms, context_.get(), std::move(fn));
}

int QtToolkit::Run() {
    return QApplication::exec();
}

void QtToolkit::Quit(int code) {
    QCoreApplication::exit(code);
}

Platform& QtToolkit::RealPlatform() {
    return *platform_;
}

QWidget* QtToolkit::MainWidget() const {
    const Form* main = MainForm();
    return main ? WidgetOf(*main) : nullptr;
}

void QtToolkit::CloseModalWindows() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!Admission().Held() || !Admission().CloseRequested() || !modal || modal == MainWidget()) {
        return;
    }
    modal->close();
    // One that will not close is left to the person; the next one (the dialog under it, or
    // a box the operation shows on its way out) goes the same way.
    if (modal->isVisible()) return;
    Defer([this] { CloseModalWindows(); });
}

}  // namespace ncferry::ui::qt
