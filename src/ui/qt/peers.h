// What every Qt peer shares: the widget showing the control, made as a child of its form's
// window, and the common control state put onto it. Internal to the Qt backend.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/control.h"
#include "ui/form.h"
#include "ui/qt/fonts.h"
#include "ui/qt/native.h"
#include "ui/qt/qt_text.h"

namespace ncferry::ui::qt {

class QtToolkit;

// The Qt side of any peer: its widget, which the peer owns unless the form's window went first.
class WidgetPeer {
  public:
    WidgetPeer() = default;
    virtual ~WidgetPeer();
    WidgetPeer(const WidgetPeer&) = delete;
    WidgetPeer& operator=(const WidgetPeer&) = delete;
    QWidget* Widget() const { return widget_; }

  protected:
    void Own(QWidget* widget) { widget_ = widget; }

  private:
    QPointer<QWidget> widget_;
};

// The window of a form: a plain window or a dialog. The form's widget finds its form here.
class FormSurface {
  public:
    explicit FormSurface(Form& form) : form_(form) {}
    virtual ~FormSurface() = default;
    Form& TheForm() const { return form_; }

  private:
    Form& form_;
};

// The widget a control's widget is a child of.
QWidget* ParentFor(const Control& control);
// Puts the form's tab order onto its widgets again (a control's widget was replaced).
void RestoreTabOrder(const Form& form);

// The common control state on the widget. `Interface` is the kind's peer interface.
template <typename Interface>
class ControlPeerOf : public Interface, public WidgetPeer {
  public:
    ControlPeerOf(Control& control, QWidget* widget) : control_(control) { Own(widget); }

    void SetBounds(const Rect& r) override { w()->setGeometry(r.left, r.top, r.width, r.height); }
    void SetVisible(bool visible) override { w()->setVisible(visible); }
    void SetEnabled(bool enabled) override { w()->setEnabled(enabled); }
    void SetFont(const Font& font) override { ApplyFont(w(), font); }
    void SetTextColor(Color color) override { ApplyTextColor(w(), color); }
    void SetToolTip(const std::string& text) override { w()->setToolTip(ToQString(text)); }
    void SetFocus() override { w()->setFocus(Qt::OtherFocusReason); }
    // The widget or a part of it (a combo box's edit, a list's viewport) is where its window
    // sends the keys.
    bool Focused() const override {
        const QWidget* focus = w()->window()->focusWidget();
        return focus && (focus == w() || w()->isAncestorOf(focus));
    }
    void Repaint() override { w()->repaint(); }
    Size PreferredSize() const override {
        const QSize s = w()->sizeHint();
        return {s.width(), s.height()};
    }

  protected:
    QWidget* w() const { return Widget(); }
    Control& control_;
};

// A peer of class P for a control of class C, over a new widget of class W on its form.
template <typename P, typename C, typename W>
std::unique_ptr<ControlPeer> MakePeer(Control& control) {
    return std::make_unique<P>(static_cast<C&>(control), new W(ParentFor(control)));
}

std::unique_ptr<ControlPeer> MakeButtonPeer(Control& control);
std::unique_ptr<ControlPeer> MakeRadioPeer(Control& control);
std::unique_ptr<ControlPeer> MakeLabelPeer(Control& control);
std::unique_ptr<ControlPeer> MakeEditPeer(Control& control);
std::unique_ptr<ControlPeer> MakeComboPeer(Control& control);
std::unique_ptr<ControlPeer> MakeProgressPeer(Control& control);
std::unique_ptr<ControlPeer> MakeStatusBarPeer(Control& control);
std::unique_ptr<ControlPeer> MakeValueListPeer(Control& control);
std::unique_ptr<ControlPeer> MakeListViewPeer(Control& control);
std::unique_ptr<ControlPeer> MakeListBoxPeer(Control& control);
std::unique_ptr<ControlPeer> MakeMemoPeer(Control& control);
std::unique_ptr<ControlPeer> MakeCanvasPeer(Control& control);
std::unique_ptr<FormPeer> MakeFormPeer(QtToolkit& kit, Form& form, bool dialog);

}  // namespace ncferry::ui::qt
