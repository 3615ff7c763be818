// The Qt backend's side of the input admission: each person's input event is classified by
// where it goes (the main form, another form, a modal window, a popup) and dropped when the
// admission refuses it. And the forms' key preview: a key reaches its form before the focused
// control.
#pragma once

#include <QObject>

#include "ui/input_admission.h"

class QWidget;

namespace ncferry::ui::qt {

class QtToolkit;

// The widget an input event is addressed to: the widget itself, or the window whose native
// window receives it (Qt delivers there first); null for anything else.
QWidget* InputWidget(QObject* receiver);

// Where input to this receiver goes; `mainWindow` is the main form's window (may be null).
InputTarget Classify(QObject* receiver, const QWidget* mainWindow);

class InputFilter final : public QObject {
  public:
    explicit InputFilter(QtToolkit& kit);
    ~InputFilter() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QtToolkit& kit_;
};

class KeyPreview final : public QObject {
  public:
    KeyPreview();
    ~KeyPreview() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ncferry::ui::qt
