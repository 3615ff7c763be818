// While an operation talks to the NC from the window's thread (a listing, a transfer, the test
// run), the window lets its event loop run so that it repaints and Esc is seen; nothing else
// may run then: no handler that talks to the NC, changes the link or the port, opens a dialog
// or tears the window down. The guard eats the user's input in that time, except Esc and what
// goes to a modal dialog the operation itself shows, and turns a close of the main window
// into a stop of the operation followed by the close once it has ended.
#pragma once

#include <QObject>

#include "app/exchange_gate.h"

class QWidget;

namespace ncferry::app {

// The widget an input event is addressed to: the widget itself, or the window whose native
// window receives it (Qt delivers there first); null for anything else.
QWidget* InputWidget(QObject* receiver);

class InputGuard final : public QObject {
  public:
    explicit InputGuard(QWidget& mainWindow);
    ~InputGuard() override;
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

    // Nested holds count; the last release closes the window if a close came meanwhile.
    void Hold();
    void Release();
    bool Held() const { return depth_ > 0; }

    // A close of the main window came while held: the operation under way should stop, and a
    // question it has open is closed as its Esc would.
    bool CloseRequested() const { return closeRequested_; }
    // The close is being carried out already: nothing to do after the release.
    void ForgetCloseRequest() { closeRequested_ = false; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Closes the modal windows open while a close waits, topmost first, as their Esc does:
    // the safe answer to every question, so the operation ends and the close follows.
    void CloseModalWindows();

    QWidget& main_;
    int depth_ = 0;
    bool closeRequested_ = false;
};

// Holds the guard for a scope.
class GuardHold {
  public:
    explicit GuardHold(InputGuard& guard) : guard_(guard) { guard_.Hold(); }
    ~GuardHold() { guard_.Release(); }
    GuardHold(const GuardHold&) = delete;
    GuardHold& operator=(const GuardHold&) = delete;

  private:
    InputGuard& guard_;
};

}  // namespace ncferry::app
