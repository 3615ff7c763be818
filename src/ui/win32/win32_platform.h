// The modal pieces on Win32: MessageBoxW, the common file dialogs, an input box of our own,
// modal forms in loops of their own, the Esc key as a stop and the message pump. While one
// is open the program's other windows are disabled, as a modal window's owner is.
#pragma once

#include <string>
#include <vector>

#include "ui/platform.h"
#include "ui/win32/win32.h"

namespace ncferry::ui::win32 {

class Win32Toolkit;

// A modal window as it is open now.
struct OpenModal {
    enum class Kind { Message, Error, Open, Save, Input, Form };
    Kind kind = Kind::Message;
    std::string caption;
    std::string text;  // a message's text
    Platform::Buttons buttons = Platform::Buttons::Ok;
    Form* form = nullptr;  // a form shown modally (the input box's own form too)
    bool inputBox = false;
    HWND window = nullptr;  // once it shows
    bool announced = false;
    bool escaped = false;  // closed as Esc would close it, by the program
    int looks = 0;         // how often its window was looked for
};

// "Text|*.cnc|Text|*.nc" as the file dialogs' filter: pairs of texts ended by a NUL each,
// and one more NUL at the end.
std::wstring NativeFilter(const std::string& filter);

class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(Win32Toolkit& kit) : kit_(kit) {}

    int MessageBox(Form* parent, const std::string& text, const std::string& caption,
                   Buttons buttons) override;
    void ErrorBox(Form* parent, const std::string& text) override;
    bool ExecuteOpen(Form* parent, FileDialog& dialog) override;
    bool ExecuteSave(Form* parent, FileDialog& dialog) override;
    bool InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    int ShowModal(Form& form) override;
    bool EscapePressed() override;
    void ForgetEscape() override;
    void ProcessMessages() override;

    // The modal windows open now, the topmost last.
    const std::vector<OpenModal*>& Open() const { return open_; }
    OpenModal* Top() const { return open_.empty() ? nullptr : open_.back(); }
    bool ModalOpen() const { return !open_.empty(); }
    // A modal window opens and closes; its announcement reaches the observer from inside its
    // loop.
    void Opened(OpenModal& modal);
    void Closed(OpenModal& modal);
    void Announce();
    // Closes a modal window as its Esc would: a box with its Esc answer, a form through its
    // cancel button. False when it stays open.
    void Escape(OpenModal& modal);
    // The admission's closeModals: the open ones as Esc closes them, topmost first.
    void CloseModals();

    // The program's other top-level windows, disabled for a modal run and enabled after it.
    std::vector<HWND> DisableOthers(HWND modal);
    static void EnableAgain(const std::vector<HWND>& windows);

    // The input box's form is the backend's own window, not one of the program's forms.
    bool IsInputBox(const Form* form) const { return form && form == inputBox_; }

  private:
    HWND OwnerOf(Form* parent) const;
    bool FileDialogRun(Form* parent, FileDialog& dialog, bool save);

    Win32Toolkit& kit_;
    std::vector<OpenModal*> open_;
    Form* inputBox_ = nullptr;  // the input box's form, for its modal run
    ULONGLONG lastLook_ = 0;
};

}  // namespace ncferry::ui::win32
