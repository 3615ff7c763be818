/*
 * Builds a form and its controls from a layout, passes their state to peers made by the toolkit,
 * and decides what keys and closes do. The form's own font is settled before the rows are added,
 * since controls fall back on it. During a modal run, SetModalResult and Close both ask
 * OnCloseQuery, tell OnClose, hide the form and only then end the peer's modal loop. Deferred work
 * is tied to the form's life and does nothing once the form is gone.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/controls.h"
#include "ui/toolkit.h"

namespace ncferry::ui {

namespace {

std::unique_ptr<Control> Make(Form& form, const ControlRow& layout) {
    std::string name(layout.name);
    switch (layout.kind) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            return std::make_unique<Button>(form, std::move(name), layout.kind);
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return std::make_unique<Label>(form, std::move(name), layout.kind);
        case ControlKind::Edit:
            return std::make_unique<Edit>(form, std::move(name));
        case ControlKind::ComboBox:
            return std::make_unique<ComboBox>(form, std::move(name));
        case ControlKind::RadioButton:
            return std::make_unique<RadioButton>(form, std::move(name));
        case ControlKind::ListView:
            return std::make_unique<ListView>(form, std::move(name));
        case ControlKind::ListBox:
            return std::make_unique<ListBox>(form, std::move(name));
        case ControlKind::Memo:
            return std::make_unique<Memo>(form, std::move(name));
        case ControlKind::ProgressBar:
            return std::make_unique<ProgressBar>(form, std::move(name));
        case ControlKind::StatusBar:
            return std::make_unique<StatusBar>(form, std::move(name));
        case ControlKind::ValueList:
            return std::make_unique<ValueList>(form, std::move(name));
        case ControlKind::Canvas:
            return std::make_unique<Canvas>(form, std::move(name));
    }
    // The name is moved from only in the cases that return, so it is still whole for this message.
    throw std::logic_error("unknown control kind: " + name);
}

// Kinds that never take the focus, whatever their row says.
bool NeverFocused(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::GroupBox:
        case ControlKind::StatusBar:
        case ControlKind::SpeedButton:
        case ControlKind::ProgressBar:
            return true;
        default:
            return false;
    }
}

// For an edit, a combo box and a memo the row's caption becomes the text; a kind not listed here
// ignores it.
void ApplyCaption(Control& control, const std::string& caption) {
    if (auto* b = dynamic_cast<Button*>(&control)) {
        b->SetCaption(caption);
    } else if (auto* l = dynamic_cast<Label*>(&control)) {
        l->SetCaption(caption);
    } else if (auto* r = dynamic_cast<RadioButton*>(&control)) {
        r->SetCaption(caption);
    } else if (auto* e = dynamic_cast<Edit*>(&control)) {
        e->SetText(caption);
    } else if (auto* c = dynamic_cast<ComboBox*>(&control)) {
        c->SetText(caption);
    } else if (auto* m = dynamic_cast<Memo*>(&control)) {
        m->SetText(caption);
    }
}

}  // namespace

Form::Form(Toolkit& toolkit, const FormLayout& layout)
    : toolkit_(toolkit),
      name_(layout.name),
      caption_(layout.caption),
      font_(layout.font),
      peer_(toolkit.CreateFormPeer(*this, layout.dialog)) {
    peer_->SetFont(font_);
    peer_->SetCaption(caption_);
    peer_->SetBounds(layout.bounds);
    controls_.reserve(layout.controls.size());
    for (const ControlRow& control : layout.controls) Add(control);
}

Form::~Form() {
    // Goes first: from here on the functions queued through Defer find their weak pointer expired
    // and do nothing, even if the toolkit still runs them.
    alive_.reset();
    if (toolkit_.MainForm() == this) toolkit_.SetMainForm(nullptr);
    // The controls' widgets go before the form's, which may hold them.
    cancel_ = nullptr;
    // Like cancel_, this may point at a button in controls_, so it is cleared before the buttons
    // are destroyed.
    default_ = nullptr;
    controls_.clear();
}

Control& Form::Add(const ControlRow& layout) {
    // Find returns the first match, so a second control of the same name could never be reached by
    // it; the check comes before anything is made.
    if (Find(layout.name)) throw std::logic_error("control twice: " + std::string(layout.name));
    controls_.push_back(Make(*this, layout));
    Control& control = *controls_.back();
    control.Attach(toolkit_.CreatePeer(control));
    // Face and size are filled in from the form separately, but bold is inherited only when the
    // row gives neither. In a bold 11-pixel form, a row with just size 13 gets the form's face, 13
    // pixels and its own bold setting.
    Font font = layout.font;
    if (font.face.empty()) font.face = font_.face;
    if (font.pixelSize == 0) font.pixelSize = font_.pixelSize;
    if (layout.font.face.empty() && layout.font.pixelSize == 0) font.bold = font_.bold;
    control.SetFont(font);
    control.SetBounds(layout.bounds);
    control.SetTextColor(layout.color);
    if (auto* b = dynamic_cast<Button*>(&control)) b->SetGlyph(layout.glyph);
    // After the face and the place: an auto-sized label measures its caption in its face.
    ApplyCaption(control, std::string(layout.caption));
    control.SetTabStop(layout.tabStop && !NeverFocused(layout.kind));
    control.SetVisible(layout.visible);
    control.SetEnabled(layout.enabled);
    // The whole order is rebuilt after each control, so Tab follows the order in which the rows
    // were added.
    std::vector<Control*> order;
    for (const auto& c : controls_) {
        if (c->TabStop()) order.push_back(c.get());
    }
    peer_->SetTabOrder(order);
    return control;
}

Control* Form::Find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control->Name() == name) return control.get();
    }
    return nullptr;
}

void Form::SetCaption(const std::string& caption) {
    caption_ = caption;
    peer_->SetCaption(caption);
}

Rect Form::Bounds() const {
    return peer_->Bounds();
}

void Form::SetBounds(const Rect& bounds) {
    peer_->SetBounds(bounds);
}

// The peer's bounds count as the client area: SetBounds and SetClientSize set the same size, and
// the latter keeps the position.
Size Form::ClientSize() const {
    const Rect r = peer_->Bounds();
    return {r.width, r.height};
}

void Form::SetClientSize(int width, int height) {
    const Rect r = peer_->Bounds();
    peer_->SetBounds({r.left, r.top, width, height});
}

void Form::SetMinimumSize(Size size) {
    minimum_ = size;
    peer_->SetMinimumSize(size);
}

bool Form::Visible() const {
    return peer_->Visible();
}

void Form::Show() {
    peer_->SetVisible(true);
}

void Form::Hide() {
    peer_->SetVisible(false);
}

void Form::Activate() {
    peer_->Activate();
}

void Form::Repaint() {
    peer_->Repaint();
}

int Form::ShowModal() {
    // Set before the loop starts, because SetModalResult and Close end the run only while this is
    // true. The result is cleared too, so an earlier run's answer cannot come back.
    modal_ = true;
    modalResult_ = kModalNone;
    const int result = peer_->RunModal();
    modal_ = false;
    // A result stored on the form wins over the peer's; with neither, the answer is Cancel, so
    // callers never get kModalNone.
    if (modalResult_ == kModalNone) modalResult_ = result == kModalNone ? kModalCancel : result;
    return modalResult_;
}

void Form::SetModalResult(int result) {
    modalResult_ = result;
    // Outside a modal run the value is only stored, and the next ShowModal clears it.
    if (!modal_ || result == kModalNone) return;
    // As the framework's modal loop does: the close sequence, which may still refuse.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) {
        // Forgets the refused answer. If OK is refused and the person then uses the close box,
        // Close finds no result and gives Cancel; without this it would report OK.
        modalResult_ = kModalNone;
        return;
    }
    if (OnClose) OnClose();
    Hide();
    peer_->EndModal(result);
}

bool Form::Close() {
    InputAdmission& admission = toolkit_.Admission();
    // A held main form is refused before OnCloseQuery, so its handlers hear nothing of the
    // attempt; the admission is told instead.
    if (toolkit_.MainForm() == this && admission.Held()) {
        admission.RefuseMainClose();
        return false;
    }
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) return false;
    if (OnClose) OnClose();
    Hide();
    if (modal_) {
        if (modalResult_ == kModalNone) modalResult_ = kModalCancel;
        peer_->EndModal(modalResult_);
    }
    return true;
}

void Form::SetDefaultButton(Button* button) {
    if (default_ == button) return;
    Button* old = default_;
    // Changed before either button is told, so a call back here with the new button returns at the
    // first line. Null leaves the form without a default button.
    default_ = button;
    if (old) old->SetDefault(false);
    if (button) button->SetDefault(true);
}

void Form::Defer(std::function<void()> fn, int ms) {
    toolkit_.Defer(
        [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
            // The check makes it possible for a deferred function to hold this form's pointer.
            if (alive.lock()) fn();
        },
        ms);
}

void Form::PersonClose() {
    Close();
}

void Form::Shown() {
    if (OnShow) OnShow();
}

void Form::Resized() {
    if (OnResize) OnResize();
}

void Form::Painted() {
    if (OnPaint) OnPaint();
}

// True means the key is used up. OnKeyDown comes first and can keep Escape and Enter from the
// buttons; a hidden or disabled button is passed over and the key reported as unused.
bool Form::PersonKey(const KeyEvent& key) {
    bool handled = false;
    if (OnKeyDown) OnKeyDown(key, handled);
    if (handled) return true;
    const auto usable = [](const Button* b) { return b && b->Visible() && b->Enabled(); };
    if (key.key == Key::Escape && usable(cancel_)) {
        cancel_->PersonClicked();
        return true;
    }
    if (key.key == Key::Enter && usable(default_)) {
        // A button with the focus takes Enter itself.
        for (const auto& control : controls_) {
            auto* b = dynamic_cast<Button*>(control.get());
            if (b && b != default_ && b->Focused()) return false;
        }
        // The handler may close the form, so nothing of the form is touched after the click.
        default_->PersonClicked();
        return true;
    }
    return false;
}

void Form::LayoutChanged() {
    // Several changes before the deferred call runs give one OnLayout.
    if (layoutPending_) return;
    layoutPending_ = true;
    Defer([this] {
        // Cleared before the handler, so a change it makes itself asks for another pass instead of
        // being lost.
        layoutPending_ = false;
        if (OnLayout) OnLayout();
    });
}

}  // namespace ncferry::ui
