#include "ui/button.h"

#include "ui/form.h"

namespace ncferry::ui {

Button::Button(Form& form, std::string name, ControlKind kind)
    : Control(form, std::move(name), kind) {}

void Button::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HasPeer()) peer().SetCaption(caption);
}

void Button::SetGlyph(Glyph glyph) {
    glyph_ = glyph;
    if (HasPeer()) peer().SetGlyph(glyph);
}

void Button::SetDefault(bool isDefault) {
    if (default_ == isDefault) return;
    default_ = isDefault;
    if (HasPeer()) peer().SetDefault(isDefault);
    // The form knows one default button, whichever way it was chosen.
    if (isDefault) {
        Owner().SetDefaultButton(this);
    } else if (Owner().DefaultButton() == this) {
        Owner().SetDefaultButton(nullptr);
    }
}

void Button::Click() {
    if (OnClick) OnClick();
    if (modalResult_ != kModalNone) Owner().SetModalResult(modalResult_);
}

void Button::PersonClicked() {
    if (!Visible() || !Enabled()) return;
    Click();
}

RadioButton::RadioButton(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::RadioButton) {}

void RadioButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HasPeer()) peer().SetCaption(caption);
}

void RadioButton::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    if (HasPeer()) peer().SetChecked(checked);
    if (!checked) return;
    for (const auto& control : Owner().Controls()) {
        auto* other = dynamic_cast<RadioButton*>(control.get());
        if (!other || other == this || !other->checked_) continue;
        other->checked_ = false;
        if (other->HasPeer()) other->peer().SetChecked(false);
    }
    if (OnClick) OnClick();
}

void RadioButton::PersonClicked() {
    if (!Visible() || !Enabled() || checked_) return;
    SetChecked(true);
}

}  // namespace ncferry::ui
