#include "ui/popup_menu.h"

#include "ui/form.h"
#include "ui/toolkit.h"

namespace ncferry::ui {

PopupMenu::PopupMenu(std::string name) : name_(std::move(name)) {}

PopupMenu::~PopupMenu() = default;

MenuItem& PopupMenu::Add(const std::string& caption) {
    items_.push_back(std::make_unique<MenuItem>());
    items_.back()->caption = caption;
    Refresh();
    return *items_.back();
}

MenuItem& PopupMenu::AddSeparator() {
    items_.push_back(std::make_unique<MenuItem>());
    items_.back()->separator = true;
    Refresh();
    return *items_.back();
}

void PopupMenu::Popup(Control& over, Point at) {
    // A menu is made without a toolkit; the first control it opens over brings one.
    if (!peer_) Attach(over.Owner().Kit().CreateMenuPeer(*this));
    // Items are the caller's to change (enabled, caption) up to the moment the menu opens.
    Refresh();
    peer_->Popup(over, at);
}

void PopupMenu::PersonChose(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    const MenuItem& item = *items_[static_cast<std::size_t>(index)];
    if (item.separator || !item.enabled || !item.OnClick) return;
    item.OnClick();
}

void PopupMenu::Attach(std::unique_ptr<PopupMenuPeer> peer) {
    peer_ = std::move(peer);
    Refresh();
}

void PopupMenu::Refresh() {
    if (!peer_) return;
    std::vector<const MenuItem*> items;
    items.reserve(items_.size());
    for (const auto& item : items_) items.push_back(item.get());
    peer_->SetItems(items);
}

}  // namespace ncferry::ui
