// A person at the in-memory backend's screen. Every action first asks the toolkit's input
// admission where it is going (the main form, another form, a modal window, a popup) and is
// dropped when refused, as the real backends drop it; while a modal window is open only it
// takes input, as on the real ones. A click on a hidden or disabled control does nothing.
#pragma once

#include "ui/fake/fake_platform.h"
#include "ui/fake/fake_toolkit.h"
#include "ui/person.h"

namespace ncferry::ui::fake {

class FakePerson final : public testing::Person {
  public:
    explicit FakePerson(FakeToolkit& kit);

    void Click(Control& control) override;
    void ClickAt(Control& control, Point at) override;
    void DoubleClickAt(Control& control, Point at) override;
    void RightClickAt(Control& control, Point at) override;
    void ChooseMenuItem(const std::string& caption) override;
    void Type(Control& control, const std::string& text) override;
    void Key(Control& control, const KeyEvent& key) override;
    void PressKey(const KeyEvent& key) override;
    void ClickValue(ValueList& list, int row) override;
    void ChooseItem(ComboBox& box, int index) override;
    void CloseBox(Form& form) override;
    void Escape() override;
    void Wheel(Control& control, Point at, double steps) override;
    void Drag(Control& control, Point from, Point to) override;

    void Expect(Answer answer) override;
    void ClickButton(const std::string& caption) override;
    void TypeAndEnter(const std::string& text) override;
    void ChooseFile(const std::string& path) override;
    const std::vector<testing::ModalSeen>& Seen() const override;
    bool AllAnswered() const override;

    bool PumpUntil(const std::function<bool()>& done, int ms = 30000) override;

  private:
    // Where input to the form goes, and whether it may: modality first, then admission.
    InputTarget TargetOf(const Form& form) const;
    bool Admitted(const Form& form, bool isEscape) const;
    bool PopupAdmitted() const;
    // A press that reaches the control: admitted, and the control shown and enabled.
    bool Reaches(Control& control) const;
    void Focus(Control& control);
    // A key after the form has seen it.
    void Deliver(Control& control, const KeyEvent& key);

    FakeToolkit& kit_;
    FakePlatform& platform_;
    mutable std::vector<testing::ModalSeen> seen_;
};

}  // namespace ncferry::ui::fake
