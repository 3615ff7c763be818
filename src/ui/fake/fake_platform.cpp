#include "ui/fake/fake_platform.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/fake/fake_toolkit.h"
#include "ui/form.h"

namespace ncferry::ui::fake {

std::vector<int> FakeModal::Results() const {
    if (kind == Kind::Error) return {kModalOk};
    if (kind != Kind::Message) return {};
    switch (buttons) {
        case Platform::Buttons::OkCancel:
            return {kModalOk, kModalCancel};
        case Platform::Buttons::YesNo:
            return {kModalYes, kModalNo};
        default:
            return {kModalOk};
    }
}

int FakePlatform::MessageBox(Form*, const std::string& text, const std::string& caption,
                             Buttons buttons) {
    FakeModal modal;
    modal.kind = FakeModal::Kind::Message;
    modal.caption = caption;
    modal.text = text;
    modal.buttons = buttons;
    // A question whose default is No has the keyboard on No.
    if (buttons == Buttons::YesNo) modal.focus = 1;
    Run(modal);
    return modal.result;
}

void FakePlatform::ErrorBox(Form*, const std::string& text) {
    FakeModal modal;
    modal.kind = FakeModal::Kind::Error;
    modal.text = text;
    Run(modal);
}

bool FakePlatform::ExecuteOpen(Form*, FileDialog& dialog) {
    return RunFileDialog(FakeModal::Kind::Open, dialog);
}

bool FakePlatform::ExecuteSave(Form*, FileDialog& dialog) {
    return RunFileDialog(FakeModal::Kind::Save, dialog);
}

bool FakePlatform::RunFileDialog(FakeModal::Kind kind, FileDialog& dialog) {
    FakeModal modal;
    modal.kind = kind;
    modal.value = dialog.FileName;
    modal.filter = dialog.Filter;
    Run(modal);
    if (modal.result != kModalOk) return false;
    dialog.FileName = modal.value;
    return true;
}

bool FakePlatform::InputQuery(Form*, const std::string& caption, const std::string& prompt,
                              std::string& value) {
    FakeModal modal;
    modal.kind = FakeModal::Kind::Input;
    modal.caption = caption;
    modal.text = prompt;
    modal.value = value;
    Run(modal);
    if (modal.result != kModalOk) return false;
    value = modal.value;
    return true;
}

int FakePlatform::ShowModal(Form& form) {
    return form.ShowModal();
}

bool FakePlatform::EscapePressed() {
    return std::exchange(escape_, false);
}

void FakePlatform::ProcessMessages() {
    if (kit_.RunOnce()) return;
    // A handler that waits in a loop of these for a timer gets it: time is the fake's own.
    if (const auto next = kit_.NextDue()) kit_.Advance(*next - kit_.Now());
}

void FakePlatform::AnswerResult(int result) {
    Answer([this, result](FakeModal& modal) { End(modal, result); });
}

void FakePlatform::AnswerText(const std::string& text) {
    Answer([this, text](FakeModal& modal) {
        modal.value = text;
        End(modal, kModalOk);
    });
}

void FakePlatform::AnswerEscape() {
    Answer([this](FakeModal& modal) { Escape(modal); });
}

int FakePlatform::RunModalForm(Form& form) {
    FakeModal modal;
    modal.kind = FakeModal::Kind::Form;
    modal.caption = form.Caption();
    modal.form = &form;
    Run(modal);
    return modal.result;
}

void FakePlatform::EndModalForm(const Form& form, int result) {
    for (FakeModal* modal : open_) {
        if (modal->form == &form && !modal->done) End(*modal, result);
    }
}

void FakePlatform::End(FakeModal& modal, int result) {
    if (modal.done) return;
    modal.result = result;
    modal.done = true;
}

void FakePlatform::Escape(FakeModal& modal) {
    switch (modal.kind) {
        case FakeModal::Kind::Message:
            End(modal, modal.buttons == Buttons::OkCancel ? kModalCancel
                       : modal.buttons == Buttons::YesNo  ? kModalNo
                                                          : kModalOk);
            break;
        case FakeModal::Kind::Error:
            End(modal, kModalOk);
            break;
        case FakeModal::Kind::Open:
        case FakeModal::Kind::Save:
        case FakeModal::Kind::Input:
            End(modal, kModalCancel);
            break;
        case FakeModal::Kind::Form:
            modal.form->PersonKey(KeyEvent{Key::Escape, {}, false, false, false, false});
            break;
    }
}

void FakePlatform::Run(FakeModal& modal) {
    open_.push_back(&modal);
    shown_.push_back(modal);
    if (scripts_.empty()) {
        ++unanswered_;
        ForceClose(modal);
    } else {
        // The answer is this window's. It acts from inside the modal run, once the work queued
        // before the window opened has run, as a person's would once the window shows; a
        // window the program closed first takes it along unused.
        auto live = std::make_shared<FakeModal*>(&modal);
        kit_.Defer([live, script = std::move(scripts_.front())] {
            if (*live && !(*live)->done) script(**live);
        });
        scripts_.pop_front();
        while (!modal.done) {
            if (!kit_.Step(FakeToolkit::kStuck)) {
                ++unanswered_;
                ForceClose(modal);
            }
        }
        *live = nullptr;
    }
    std::erase(open_, &modal);
}

void FakePlatform::ForceClose(FakeModal& modal) {
    Escape(modal);
    if (!modal.done && modal.form) modal.form->PersonClose();
    if (modal.done) return;
    // A form that refuses every close: its run ends all the same, or the test would hang.
    if (modal.form) modal.form->Hide();
    End(modal, kModalCancel);
}

void FakePlatform::CloseModals() {
    InputAdmission& admission = kit_.Admission();
    FakeModal* top = Top();
    if (!admission.Held() || !admission.CloseRequested() || !top) return;
    Escape(*top);
    if (!top->done && top->form) top->form->PersonClose();
    // One that will not close is left to the person; the next goes the same way.
    if (!top->done) return;
    kit_.Defer([this] { CloseModals(); });
}

}  // namespace ncferry::ui::fake
