// The window layer on Qt: forms as top-level widgets, controls as their child widgets, the
// real modal pieces, timers, deferred calls and wake-ups on Qt's event loop, and one input
// filter that keeps a person's input to the layer's admission rule. A QApplication must exist
// for as long as the toolkit does.
#pragma once

#include <QObject>
#include <memory>

#include "ui/toolkit.h"

class QWidget;

namespace ncferry::ui::qt {

class QtPlatform;
class InputFilter;
class KeyPreview;

class QtToolkit final : public Toolkit {
  public:
    QtToolkit();
    ~QtToolkit() override;

    std::unique_ptr<FormPeer> CreateFormPeer(Form& form, bool dialog) override;
    std::unique_ptr<ControlPeer> CreatePeer(Control& control) override;
    std::unique_ptr<PopupMenuPeer> CreateMenuPeer(PopupMenu& menu) override;
    std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer) override;
    std::unique_ptr<WakePeer> CreateWake(std::function<void()> onWake) override;

    void Defer(std::function<void()> fn, int ms = 0) override;
    int Run() override;
    void Quit(int code) override;

    Platform& RealPlatform() override;
    QtPlatform& Dialogs() { return *platform_; }

    // The main form's window, or null.
    QWidget* MainWidget() const;

  private:
    // Closes the modal windows open while a close of the main window waits, topmost first,
    // as their Esc does: the safe answer to every question, so the operation ends and the
    // close follows.
    void CloseModalWindows();

    // Qt asks the application's filters last installed first: the admission decides before
    // the platform watches keys and clicks, and the forms see their keys after both.
    std::unique_ptr<KeyPreview> keys_;
    std::unique_ptr<QtPlatform> platform_;
    std::unique_ptr<InputFilter> filter_;
    // Deferred calls and wake-ups end with the toolkit.
    std::unique_ptr<QObject> context_;
};

}  // namespace ncferry::ui::qt
