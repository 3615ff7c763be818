#include "ui/control.h"

namespace ncferry::ui {

Control::Control(Form& form, std::string name, ControlKind kind)
    : form_(form), name_(std::move(name)), kind_(kind) {}

Control::~Control() = default;

void Control::Attach(std::unique_ptr<ControlPeer> peer) {
    peer_ = std::move(peer);
}

void Control::SetBounds(const Rect& bounds) {
    bounds_ = bounds;
    if (peer_) peer_->SetBounds(bounds);
}

void Control::SetVisible(bool visible) {
    visible_ = visible;
    if (peer_) peer_->SetVisible(visible);
}

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (peer_) peer_->SetEnabled(enabled);
}

void Control::SetFont(const Font& font) {
    font_ = font;
    if (peer_) peer_->SetFont(font);
}

void Control::SetTextColor(Color color) {
    textColor_ = color;
    if (peer_) peer_->SetTextColor(color);
}

void Control::SetToolTip(const std::string& text) {
    toolTip_ = text;
    if (peer_) peer_->SetToolTip(text);
}

void Control::SetFocus() {
    if (peer_) peer_->SetFocus();
}

bool Control::Focused() const {
    return peer_ && peer_->Focused();
}

void Control::Repaint() {
    if (peer_) peer_->Repaint();
}

Size Control::PreferredSize() const {
    return peer_ ? peer_->PreferredSize() : Size{};
}

}  // namespace ncferry::ui
