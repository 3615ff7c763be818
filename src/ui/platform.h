// The modal pieces the window's handlers use: message boxes, the error box, file dialogs, an
// input box, modal showing of a form, the Esc key and message processing. Each backend has
// real ones; tests may put a scripted stand-in in their place.
#pragma once

#include <string>
#include <vector>

#include "ui/types.h"

namespace ncferry::ui {

class Form;

// A file-open or file-save dialog component: the file name it proposes and, after a
// confirmed run, the one chosen (UTF-8; a local path); the filter in the
// "text|pattern|text|pattern" form, "*.*" meaning every file.
struct FileDialog {
    std::string FileName;
    std::string Filter;
};

class Platform {
  public:
    // YesNo has No for its default button: Enter keeps what runs.
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~Platform() = default;

    // A message box; returns kModalOk or kModalCancel (kModalYes or kModalNo for YesNo).
    virtual int MessageBox(Form* parent, const std::string& text, const std::string& caption,
                           Buttons buttons) = 0;
    // The framework's error box for a refused input or an unexpected error.
    virtual void ErrorBox(Form* parent, const std::string& text) = 0;
    // True when the user confirmed a file; dialog.FileName then holds its path.
    virtual bool ExecuteOpen(Form* parent, FileDialog& dialog) = 0;
    virtual bool ExecuteSave(Form* parent, FileDialog& dialog) = 0;
    // A one-line input box with OK and Cancel: `value` comes in as the text proposed and goes
    // out as the text confirmed. False when cancelled.
    virtual bool InputQuery(Form* parent, const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // Shows the form modally and returns its modal result.
    virtual int ShowModal(Form& form) = 0;
    // Whether Esc is held down, or was pressed since the last call. An Esc that a dialog took
    // (to cancel it) is the dialog's, not a stop.
    virtual bool EscapePressed() = 0;
    // An operation starts: an Esc pressed before it is no stop of it.
    virtual void ForgetEscape() {}
    // Lets the window handle what is pending while a handler runs on.
    virtual void ProcessMessages() = 0;

    // ShowMessage of the framework: the text, no caption of its own, an OK button.
    void ShowMessage(Form* parent, const std::string& text) {
        MessageBox(parent, text, std::string(), Buttons::Ok);
    }
};

// "Text|*.cnc|Text|*.nc" as pairs of a text and its patterns (";"-separated patterns kept
// together); a lone trailing text gets "*". Written once for every backend's dialogs.
struct FilterEntry {
    std::string text;
    std::string patterns;
};
std::vector<FilterEntry> ParseFilter(const std::string& filter);

}  // namespace ncferry::ui
