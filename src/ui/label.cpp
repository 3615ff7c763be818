/*
 * Keeps a label's width in step with its caption and tells the form when it changed.
 */
#include "ui/label.h"

#include "ui/form.h"

namespace ncferry::ui {

Label::Label(Form& form, std::string name, ControlKind kind)
    : Control(form, std::move(name), kind), autoSize_(kind != ControlKind::GroupBox) {}

void Label::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HasPeer()) peer().SetCaption(caption);
    Fit();
}

void Label::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Fit();
}

void Label::Fit() {
    if (!autoSize_ || !HasPeer()) return;
    const int width = PreferredSize().width;
    // An unchanged width ends here, so the form gets no layout request for nothing.
    if (width == Bounds().width) return;
    Resize(width, Bounds().height);
    Owner().LayoutChanged();
}

}  // namespace ncferry::ui
