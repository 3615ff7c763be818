#include "ui/combo_box.h"

#include <algorithm>

namespace ncferry::ui {

ComboBox::ComboBox(Form& form, std::string name)
    : Control(form, std::move(name), ControlKind::ComboBox) {}

void ComboBox::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    if (!HasPeer()) return;
    // A toolkit's box may clear or change its text with its list; ours keeps it.
    const std::string text = peer().Text();
    peer().SetItems(items_);
    if (peer().Text() != text) peer().SetText(text);
}

void ComboBox::AddItems(const std::vector<std::string>& items) {
    std::vector<std::string> all = items_;
    all.insert(all.end(), items.begin(), items.end());
    SetItems(all);
}

std::string ComboBox::Text() const {
    return HasPeer() ? peer().Text() : std::string();
}

void ComboBox::SetText(const std::string& text) {
    if (HasPeer()) peer().SetText(text);
}

int ComboBox::ItemIndex() const {
    const std::string text = Text();
    const auto it = std::find(items_.begin(), items_.end(), text);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ComboBox::SetItemIndex(int index) {
    if (!HasPeer()) return;
    const bool valid = index >= 0 && index < static_cast<int>(items_.size());
    peer().SetItemIndex(valid ? index : -1);
    // No item: no text, as the framework's box shows it.
    const std::string want = valid ? items_[static_cast<std::size_t>(index)] : std::string();
    if (peer().Text() != want) peer().SetText(want);
}

void ComboBox::SetEditable(bool editable) {
    if (HasPeer()) peer().SetEditable(editable);
}

void ComboBox::PersonChanged() {
    if (OnChange) OnChange();
}

}  // namespace ncferry::ui
