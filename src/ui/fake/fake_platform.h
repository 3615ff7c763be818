// The in-memory backend's modal pieces: every message box, error box, file dialog, input box
// and modal form runs a modal loop of its own, in which the next scripted answer acts; what
// was shown is recorded. A window no answer is left for is closed as its Esc would close it
// and counted.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/platform.h"

namespace ncferry::ui::fake {

class FakeToolkit;

// One modal window as it is open now.
struct FakeModal {
    enum class Kind { Message, Error, Open, Save, Input, Form };
    Kind kind = Kind::Message;
    std::string caption;
    std::string text;  // a message's text, an input box's prompt
    Platform::Buttons buttons = Platform::Buttons::Ok;
    Form* form = nullptr;  // for Kind::Form
    std::string value;     // an input box's text, a file dialog's file name
    std::string filter;    // a file dialog's
    bool done = false;
    int result = kModalNone;
    // A box's buttons as their results, in the order Tab goes through them; the one with the
    // keyboard (the default one at first) takes Enter and Space.
    std::vector<int> Results() const;
    int focus = 0;
};

class FakePlatform final : public Platform {
  public:
    explicit FakePlatform(FakeToolkit& kit) : kit_(kit) {}

    int MessageBox(Form* parent, const std::string& text, const std::string& caption,
                   Buttons buttons) override;
    void ErrorBox(Form* parent, const std::string& text) override;
    bool ExecuteOpen(Form* parent, FileDialog& dialog) override;
    bool ExecuteSave(Form* parent, FileDialog& dialog) override;
    bool InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    int ShowModal(Form& form) override;
    bool EscapePressed() override;
    void ForgetEscape() override { escape_ = false; }
    // What is due now; when nothing was, the clock on to the next timed work.
    void ProcessMessages() override;

    // The answer to the next modal window, run from inside its modal loop.
    using Script = std::function<void(FakeModal&)>;
    void Answer(Script script) { scripts_.push_back(std::move(script)); }
    // The usual answers: a button's result (kModalOk, kModalYes ...); a text or a file name
    // confirmed; Esc.
    void AnswerResult(int result);
    void AnswerText(const std::string& text);
    void AnswerEscape();
    std::size_t PendingAnswers() const { return scripts_.size(); }
    // Windows that found no answer, or that nothing closed.
    std::size_t Unanswered() const { return unanswered_; }

    // Every modal window shown, in order, as it was when it opened.
    const std::vector<FakeModal>& Shown() const { return shown_; }
    // The modal window on top, which has the input; null when none is open.
    FakeModal* Top() const { return open_.empty() ? nullptr : open_.back(); }
    // Ends a modal window with this result.
    void End(FakeModal& modal, int result);
    // Esc to a modal window: a box goes with its Esc answer (Cancel, No, OK); a form hears Esc.
    void Escape(FakeModal& modal);
    // Esc to the window that has no modal above it: a stop the program may ask for.
    void PressEscape() { escape_ = true; }
    // For the form peers.
    int RunModalForm(Form& form);
    void EndModalForm(const Form& form, int result);
    // Closes the open modal windows as Esc would, topmost first (the admission's closeModals).
    void CloseModals();

  private:
    void Run(FakeModal& modal);
    bool RunFileDialog(FakeModal::Kind kind, FileDialog& dialog);
    void ForceClose(FakeModal& modal);

    FakeToolkit& kit_;
    std::deque<Script> scripts_;
    std::vector<FakeModal> shown_;
    std::vector<FakeModal*> open_;
    std::size_t unanswered_ = 0;
    bool escape_ = false;
};

}  // namespace ncferry::ui::fake
