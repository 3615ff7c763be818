// A form: a top-level window holding the controls of its layout table. Its close goes through
// one sequence on every backend: a close query, the close handler, hidden, and a modal run
// ended with Cancel when nothing else was chosen.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/layout.h"

namespace ncferry::ui {

class Toolkit;
class Button;

class FormPeer {
  public:
    virtual ~FormPeer() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // The client area at its place on the screen.
    virtual void SetBounds(const Rect& bounds) = 0;
    // As it is now: a person may have moved or resized it.
    virtual Rect Bounds() const = 0;
    virtual void SetMinimumSize(Size size) = 0;
    virtual void SetFont(const Font& font) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    // Raises the form and gives it the keyboard.
    virtual void Activate() = 0;
    virtual void Repaint() = 0;
    // Controls in the order Tab walks them.
    virtual void SetTabOrder(const std::vector<Control*>& order) = 0;
    // Shows the form modally in a loop of its own, until EndModal; returns its result.
    virtual int RunModal() = 0;
    virtual void EndModal(int result) = 0;
};

class Form {
  public:
    Form(Toolkit& toolkit, const FormLayout& layout);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Toolkit& Kit() const { return toolkit_; }
    const std::string& Name() const { return name_; }

    // A control of the layout by name; throws std::logic_error for a name or kind not there.
    template <typename T>
    T& Get(std::string_view name) const {
        T* c = dynamic_cast<T*>(Find(name));
        if (!c) throw std::logic_error("no such control: " + std::string(name));
        return *c;
    }
    Control* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    Rect Bounds() const;
    void SetBounds(const Rect& bounds);
    Size ClientSize() const;
    void SetClientSize(int width, int height);
    void SetMinimumSize(Size size);
    Size MinimumSize() const { return minimum_; }
    const Font& GetFont() const { return font_; }

    bool Visible() const;
    void Show();
    void Hide();
    void Activate();
    void Repaint();
    // Shows the form modally; returns the modal result (kModalCancel when it was closed).
    int ShowModal();
    bool Modal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    // Ends a modal run with this result (as a dialog's button with a modal result does).
    void SetModalResult(int result);

    // From code: the close sequence (OnCloseQuery, OnClose, hidden). True when it closed.
    bool Close();
    // The button Esc clicks, and the one Enter clicks when no other button has the focus.
    void SetCancelButton(Button* button) { cancel_ = button; }
    void SetDefaultButton(Button* button);
    Button* CancelButton() const { return cancel_; }
    Button* DefaultButton() const { return default_; }

    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    std::function<void()> OnResize;
    // After the form has painted itself.
    std::function<void()> OnPaint;
    // A key on its way to the focused control (the form sees it first); set `handled` to
    // keep it from the control.
    std::function<void(const KeyEvent& key, bool& handled)> OnKeyDown;
    // A control's wish for another size (an auto-sized caption changed); once per turn of
    // the event loop, after the handler that changed it.
    std::function<void()> OnLayout;

    // Runs `fn` from the event loop after the running handler has returned (after `ms`), if
    // the form still exists then.
    void Defer(std::function<void()> fn, int ms = 0);

    // From the backend.
    void PersonClose();  // the close box, Alt+F4, the system's close
    void Shown();
    void Resized();
    void Painted();
    // True when the form took the key (Esc to the cancel button, Enter to the default, or
    // OnKeyDown handled it).
    bool PersonKey(const KeyEvent& key);
    // From a control: its preferred size changed.
    void LayoutChanged();

    FormPeer& Peer() const { return *peer_; }

  protected:
    // Adds a control made in code, beyond the table (a test's, a dialog's row).
    Control& Add(const ControlRow& layout);

  private:
    Toolkit& toolkit_;
    std::string name_;
    std::string caption_;
    Font font_;
    Size minimum_;
    std::unique_ptr<FormPeer> peer_;
    std::vector<std::unique_ptr<Control>> controls_;
    Button* cancel_ = nullptr;
    Button* default_ = nullptr;
    bool modal_ = false;
    int modalResult_ = kModalNone;
    bool layoutPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ncferry::ui
