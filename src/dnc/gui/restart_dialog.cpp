#include "dnc/gui/restart_dialog.h"

#include <algorithm>
#include <array>

#include "dnc/gui/restart_texts.h"
#include "ui/format.h"

namespace ncferry::dnc {

std::string SafeZQuestion(std::int64_t line, const RestartPlan& plan) {
    const std::string at = ui::Number(line);
    std::string why;
    switch (plan.zLoss) {
        case ZLoss::NeverSet:
            why = ui::Format(kRestartZNeverSet, {at});
            break;
        case ZLoss::Other:
            why = ui::Format(kRestartZLostBy, {at, plan.zLostBy, ui::Number(plan.zLostLine)});
            break;
        case ZLoss::None:
        case ZLoss::ToolChange:
        case ZLoss::G28:
        case ZLoss::G53:
            why = ui::Format(kRestartZLost, {at});
            break;
    }
    return why + "\n" + std::string(kRestartSafeZPrompt);
}

namespace {

constexpr int kMargin = 11;
constexpr int kSpacing = 6;
constexpr int kWidth = 360;  // the least client width; a longer prompt widens it
constexpr int kEditHeight = 22;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 22;

// The prompt, its line under it, the plunge feed's row, OK and Cancel on the right; Tab goes
// from the line to the feed to the buttons.
// clang-format off
constexpr std::array<ui::ControlRow, 6> kControls{{
    {"Label1", ui::ControlKind::Label, {kMargin, kMargin, kWidth - 2 * kMargin, 28}, {}, {},
     ui::kNoColor, ui::Glyph::None, false},
    {"Edit1", ui::ControlKind::Edit, {kMargin, 45, kWidth - 2 * kMargin, kEditHeight}},
    {"Label2", ui::ControlKind::Label, {kMargin, 77, 90, 14}, kRestartPlungePrompt, {},
     ui::kNoColor, ui::Glyph::None, false},
    {"Edit2", ui::ControlKind::Edit, {107, 73, kWidth - 107 - kMargin, kEditHeight}},
    {"BitBtn1", ui::ControlKind::Button,
     {kWidth - kMargin - 2 * kButtonWidth - kSpacing, 101, kButtonWidth, kButtonHeight}, "OK"},
    {"BitBtn2", ui::ControlKind::Button,
     {kWidth - kMargin - kButtonWidth, 101, kButtonWidth, kButtonHeight}, "Cancel"},
}};

// The dialog shows in the system's own face, as the input boxes beside it do.
const ui::FormLayout kLayout{"RestartDialog", kRestartCaption, {200, 200, kWidth, 134}, ui::Font{},
                         true, kControls};
// clang-format on

// What a control's content asks for, or its place in the table where the toolkit cannot tell.
ui::Size Asked(const ui::Control& c) {
    const ui::Size s = c.PreferredSize();
    return s.width > 0 && s.height > 0 ? s : ui::Size{c.Bounds().width, c.Bounds().height};
}

}  // namespace

RestartDialog::RestartDialog(ui::Toolkit& toolkit) : ui::Form(toolkit, kLayout) {
    Label1 = &Get<ui::Label>("Label1");
    Edit1 = &Get<ui::Edit>("Edit1");
    Label2 = &Get<ui::Label>("Label2");
    Edit2 = &Get<ui::Edit>("Edit2");
    BitBtn1 = &Get<ui::Button>("BitBtn1");
    BitBtn2 = &Get<ui::Button>("BitBtn2");
    Edit2->SetPlaceholder(std::string(kRestartPlungeOwn));
    // Enter in either field confirms, as in any input box; Esc cancels.
    BitBtn1->SetModalResult(ui::kModalOk);
    BitBtn2->SetModalResult(ui::kModalCancel);
    SetDefaultButton(BitBtn1);
    SetCancelButton(BitBtn2);
    Place();
}

void RestartDialog::SetPrompt(const std::string& prompt) {
    Label1->SetCaption(prompt);
    Place();
}

void RestartDialog::Place() {
    const ui::Size prompt = Asked(*Label1);
    const ui::Size feedLabel = Asked(*Label2);
    const ui::Size ok = Asked(*BitBtn1);
    const ui::Size cancel = Asked(*BitBtn2);
    // The buttons as wide as the wider asks, the fields as tall as theirs.
    const int buttonWidth = std::max(ok.width, cancel.width);
    const int buttonHeight = std::max(ok.height, cancel.height);
    const int editHeight = Asked(*Edit1).height;
    const int width = std::max(kWidth, prompt.width + 2 * kMargin);
    const int inner = width - 2 * kMargin;

    int y = kMargin;
    Label1->SetBounds({kMargin, y, inner, prompt.height});
    y += prompt.height + kSpacing;
    Edit1->SetBounds({kMargin, y, inner, editHeight});
    y += editHeight + kSpacing;
    // The feed's label beside its field, on the field's middle.
    const int fieldLeft = kMargin + feedLabel.width + kSpacing;
    Label2->SetBounds(
        {kMargin, y + (editHeight - feedLabel.height) / 2, feedLabel.width, feedLabel.height});
    Edit2->SetBounds({fieldLeft, y, width - kMargin - fieldLeft, editHeight});
    y += editHeight + kSpacing;
    BitBtn2->SetBounds({width - kMargin - buttonWidth, y, buttonWidth, buttonHeight});
    BitBtn1->SetBounds(
        {width - kMargin - 2 * buttonWidth - kSpacing, y, buttonWidth, buttonHeight});
    SetClientSize(width, y + buttonHeight + kMargin);
}

}  // namespace ncferry::dnc
