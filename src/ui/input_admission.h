// While an operation of the window talks to the NC from the window's thread (a listing, a
// transfer, the test run), the event loop runs so that the window repaints and Esc is seen;
// nothing else may run then: no handler that talks to the NC, changes the link or the port,
// opens a dialog or tears the window down. This is the rule, once, for every backend: each
// backend says where a person's input is going and asks before it delivers it.
#pragma once

#include <functional>

namespace ncferry::ui {

// Where a person's input goes, as the backend tells it.
enum class InputTarget {
    MainWindow,     // the main form or anything of it
    OtherForm,      // another form of the program shown without a modal run (the preview)
    ModalWindow,    // a modal window (a question, a dialog) or one of its controls
    PopupOfModal,   // a popup (a drop-down, a completion) while a modal window is open
    Popup,          // a popup while no modal window is open (the main window's menu)
};

class Toolkit;

class InputAdmission {
  public:
    // The toolkit defers to its event loop; without one (a lone admission) that is at once.
    explicit InputAdmission(Toolkit* toolkit = nullptr) : toolkit_(toolkit) {}
    InputAdmission(const InputAdmission&) = delete;
    InputAdmission& operator=(const InputAdmission&) = delete;

    // Nested holds count; the last release runs the close that came meanwhile, once the
    // handler that held it has returned (through `deferClose`).
    void Hold();
    void Release();
    bool Held() const { return depth_ > 0; }

    // Whether a person's input may be delivered: always when not held; while held only Esc
    // (pressed or let go) and what goes to a modal window or its popups.
    bool Admits(InputTarget target, bool isEscape) const;

    // A person closes the main window while held: refused, remembered; the operation under
    // way should stop, and the questions it has open are closed as their Esc would close
    // them (through `closeModals`, from the event loop). False when not held: the close
    // goes on.
    bool RefuseMainClose();
    bool CloseRequested() const { return closeRequested_; }
    // The close is being carried out already: nothing to do after the release.
    void ForgetCloseRequest() { closeRequested_ = false; }

    // Set by the application: how a remembered close is carried out, and how the open modal
    // windows are closed as Esc closes them. Without a deferClose the last release has the
    // toolkit's main form closed from the event loop; each backend sets closeModals.
    std::function<void()> deferClose;
    std::function<void()> closeModals;

  private:
    Toolkit* toolkit_ = nullptr;
    int depth_ = 0;
    bool closeRequested_ = false;
};

// Holds the admission for a scope.
class AdmissionHold {
  public:
    explicit AdmissionHold(InputAdmission& admission) : admission_(admission) { admission_.Hold(); }
    ~AdmissionHold() { admission_.Release(); }
    AdmissionHold(const AdmissionHold&) = delete;
    AdmissionHold& operator=(const AdmissionHold&) = delete;

  private:
    InputAdmission& admission_;
};

}  // namespace ncferry::ui
