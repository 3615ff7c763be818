// Push buttons (and the flat speed button beside an edit) and radio buttons.
#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace ncferry::ui {

class ButtonPeer : public ControlPeer {
  public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetGlyph(Glyph glyph) = 0;
    // The button Enter presses in its form.
    virtual void SetDefault(bool isDefault) = 0;
};

class Button final : public Control {
  public:
    Button(Form& form, std::string name, ControlKind kind = ControlKind::Button);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    Glyph GetGlyph() const { return glyph_; }
    void SetGlyph(Glyph glyph);
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    // Sets the form's modal result when clicked (kModalNone: none), as a dialog's OK does.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    std::function<void()> OnClick;

    // From code, as the framework's Click: runs OnClick as a person's click would.
    void Click();
    // From the backend: a person clicked the button, or pressed Space or Enter on it. Taken
    // only while the button is visible and enabled.
    void PersonClicked();

  private:
    ButtonPeer& peer() const { return static_cast<ButtonPeer&>(Peer()); }

    std::string caption_;
    Glyph glyph_ = Glyph::None;
    bool default_ = false;
    int modalResult_ = kModalNone;
};

class RadioButtonPeer : public ControlPeer {
  public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetChecked(bool checked) = 0;
};

// The radio buttons of one form make one group. The click handler runs when a button becomes
// checked, by a person or from code, once; a click on a checked button runs nothing.
class RadioButton final : public Control {
  public:
    RadioButton(Form& form, std::string name);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    // Checking unchecks the others of the group, then runs OnClick; unchecking runs nothing.
    void SetChecked(bool checked);

    std::function<void()> OnClick;

    // From the backend: a person clicked the button (or chose it with the keys).
    void PersonClicked();

  private:
    RadioButtonPeer& peer() const { return static_cast<RadioButtonPeer&>(Peer()); }

    std::string caption_;
    bool checked_ = false;
};

}  // namespace ncferry::ui
