#include "ui/edit.h"

namespace ncferry::ui {

Edit::Edit(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Edit) {}

std::string Edit::Text() const {
    return HasPeer() ? peer().Text() : std::string();
}

void Edit::SetText(const std::string& text) {
    if (HasPeer()) peer().SetText(text);
}

void Edit::SetReadOnly(bool readOnly) {
    if (HasPeer()) peer().SetReadOnly(readOnly);
}

void Edit::SetPlaceholder(const std::string& text) {
    if (HasPeer()) peer().SetPlaceholder(text);
}

void Edit::SelectAll() {
    if (HasPeer()) peer().SelectAll();
}

void Edit::PersonChanged() {
    if (OnChange) OnChange();
}

}  // namespace ncferry::ui
