// A backend: makes the toolkit's side of every form, control, menu, timer and wake-up, runs
// the event loop and defers work to it. The application owns one; src/ui/qt, src/ui/win32
// and src/ui/fake each provide one.
#pragma once

#include <functional>
#include <memory>

#include "ui/input_admission.h"

namespace ncferry::ui {

class Control;
class ControlPeer;
class Form;
class FormPeer;
class Platform;
class PopupMenu;
class PopupMenuPeer;
class Timer;
class TimerPeer;
class WakePeer;

class Toolkit {
  public:
    virtual ~Toolkit() = default;

    virtual std::unique_ptr<FormPeer> CreateFormPeer(Form& form, bool dialog) = 0;
    // The peer of the control's kind (ButtonPeer for a Button, ...).
    virtual std::unique_ptr<ControlPeer> CreatePeer(Control& control) = 0;
    virtual std::unique_ptr<PopupMenuPeer> CreateMenuPeer(PopupMenu& menu) = 0;
    virtual std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) = 0;
    virtual std::unique_ptr<WakePeer> CreateWake(std::function<void()> onWake) = 0;

    // Runs `fn` from the event loop after the running handler has returned (after `ms`).
    virtual void Defer(std::function<void()> fn, int ms = 0) = 0;
    // The event loop, until Quit.
    virtual int Run() = 0;
    virtual void Quit(int code) = 0;

    // The backend's real modal pieces.
    virtual Platform& RealPlatform() = 0;

    // The one rule of what input is taken while the window talks to the NC.
    InputAdmission& Admission() { return admission_; }

    // The application's main form: its close is refused while the admission is held, and
    // a person's input to it is input to the main window. Null until the application sets it;
    // a form clears it when it goes.
    void SetMainForm(Form* form) { mainForm_ = form; }
    Form* MainForm() const { return mainForm_; }

  private:
    InputAdmission admission_{this};
    Form* mainForm_ = nullptr;
};

}  // namespace ncferry::ui
