// A form's window: a plain top-level widget, or a dialog for a form with a dialog's frame.
// Its close box, Esc, Enter and paints go to the layer's form, which holds their rules.
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QShowEvent>
#include <stdexcept>
#include <vector>

#include "ui/qt/icons.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_platform.h"
#include "ui/qt/qt_toolkit.h"

namespace ncferry::ui::qt {

namespace {

void Prepare(QWidget& window, const Form& form) {
    window.setObjectName(ToQString(form.Name()));
    window.setWindowIcon(AppIcon());
    // Forms are drawn in the button face, as the design's forms are.
    window.setBackgroundRole(QPalette::Button);
    window.setAutoFillBackground(true);
}

// Only a paint of the form's own surface counts: a control repainting itself shows through
// to the form as well, and must not run the form's paint handler (which may move the focus).
bool OwnSurfacePainted(const QWidget& window, const QPaintEvent& event) {
    QRegion own = event.region();
    for (QObject* child : window.children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && w->isVisible()) {
            own -= w->geometry();
        }
    }
    return !own.isEmpty();
}

// The close box: the form's close sequence decides; the window closes when the form hid it.
void PersonClose(QWidget& window, Form& form, QCloseEvent* event) {
    event->ignore();
    form.PersonClose();
    if (!window.isVisible()) event->accept();
}

// What a form's window does whatever its frame: it tells the form of its showing, resizing,
// painting and closing.
template <typename Base>
class FormWindow : public Base, public FormSurface {
  public:
    explicit FormWindow(Form& form) : FormSurface(form) { Prepare(*this, form); }

  protected:
    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        if (!e->spontaneous()) TheForm().Shown();
    }
    void resizeEvent(QResizeEvent* e) override {
        Base::resizeEvent(e);
        TheForm().Resized();
    }
    void paintEvent(QPaintEvent* e) override {
        Base::paintEvent(e);
        if (OwnSurfacePainted(*this, *e)) TheForm().Painted();
    }
    void closeEvent(QCloseEvent* e) override { PersonClose(*this, TheForm(), e); }
};

using FormWidget = FormWindow<QWidget>;

class FormDialog final : public FormWindow<QDialog> {
  public:
    using FormWindow::FormWindow;

    // Esc and the close box go through the form's close sequence, never straight to a result.
    void reject() override { TheForm().PersonClose(); }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The form had Esc and Enter first (its cancel and default buttons); what it left is
        // nobody's, rather than Qt's dialog's own reject and default button.
        switch (e->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                e->ignore();
                return;
            default:
                QDialog::keyPressEvent(e);
        }
    }
};

class QtFormPeer final : public FormPeer {
  public:
    QtFormPeer(QtToolkit& kit, Form& form, bool dialog) : kit_(kit) {
        if (dialog) {
            dialog_ = new FormDialog(form);
            window_ = dialog_;
        } else {
            window_ = new FormWidget(form);
        }
    }
    ~QtFormPeer() override {
        if (loop_) loop_->exit(kModalCancel);
        delete window_.data();
    }

    QWidget* Window() const { return window_; }

    void SetCaption(const std::string& caption) override {
        window_->setWindowTitle(ToQString(caption));
    }
    void SetBounds(const Rect& r) override {
        window_->move(r.left, r.top);
        // A dialog's frame has a fixed size.
        if (dialog_) {
            window_->setFixedSize(r.width, r.height);
        } else {
            window_->resize(r.width, r.height);
        }
    }
    Rect Bounds() const override {
        return {window_->x(), window_->y(), window_->width(), window_->height()};
    }
    void SetMinimumSize(Size size) override { window_->setMinimumSize(size.width, size.height); }
    void SetFont(const Font& font) override { window_->setFont(QtFont(font)); }
    void SetVisible(bool visible) override {
        if (visible) AttachToMain();
        window_->setVisible(visible);
    }
    bool Visible() const override { return window_->isVisible(); }
    void Activate() override {
        window_->raise();
        window_->activateWindow();
    }
    void Repaint() override { window_->repaint(); }

    void SetTabOrder(const std::vector<Control*>& order) override {
        order_ = order;
        ApplyTabOrder();
    }
    void ApplyTabOrder() {
        QWidget* previous = nullptr;
        for (Control* control : order_) {
            QWidget* w = control->HasPeer() ? WidgetOf(*control) : nullptr;
            if (!w) continue;
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }

    int RunModal() override {
        AttachToMain();
        if (dialog_) return kit_.Dialogs().Exec(*dialog_);
        // A plain window shown modally: a loop of its own until EndModal.
        QPointer<QWidget> window = window_;
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        kit_.Dialogs().Opened(window);
        QEventLoop loop;
        loop_ = &loop;
        const int result = loop.exec(QEventLoop::DialogExec);
        loop_ = nullptr;
        kit_.Dialogs().Closed(window);
        if (window) {
            window->hide();
            window->setWindowModality(Qt::NonModal);
        }
        return result;
    }
    void EndModal(int result) override {
        if (dialog_) {
            dialog_->done(result);
            return;
        }
        window_->hide();
        if (loop_) loop_->exit(result);
    }

  private:
    // A dialog belongs to the main window: over it, and gone with it.
    void AttachToMain() {
        if (!dialog_ || dialog_->parentWidget()) return;
        QWidget* main = kit_.MainWidget();
        if (main && main != window_) dialog_->setParent(main, dialog_->windowFlags());
    }

    QtToolkit& kit_;
    QPointer<QWidget> window_;
    QPointer<QDialog> dialog_;
    QEventLoop* loop_ = nullptr;
    std::vector<Control*> order_;
};

}  // namespace

Form* FormOf(const QWidget* window) {
    const auto* surface = dynamic_cast<const FormSurface*>(window);
    return surface ? &surface->TheForm() : nullptr;
}

QWidget* ParentFor(const Control& control) {
    QWidget* window = WidgetOf(control.Owner());
    if (!window) throw std::logic_error("a Qt control on a form of another toolkit");
    return window;
}

void RestoreTabOrder(const Form& form) {
    if (auto* peer = dynamic_cast<QtFormPeer*>(&form.Peer())) peer->ApplyTabOrder();
}

QWidget* WidgetOf(const Form& form) {
    const auto* peer = dynamic_cast<const QtFormPeer*>(&form.Peer());
    return peer ? peer->Window() : nullptr;
}

QWidget* WidgetOf(const Control& control) {
    if (!control.HasPeer()) return nullptr;
    const auto* peer = dynamic_cast<const WidgetPeer*>(&control.Peer());
    return peer ? peer->Widget() : nullptr;
}

std::unique_ptr<FormPeer> MakeFormPeer(QtToolkit& kit, Form& form, bool dialog) {
    return std::make_unique<QtFormPeer>(kit, form, dialog);
}

}  // namespace ncferry::ui::qt
