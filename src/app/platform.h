// The window framework's modal pieces, behind one small interface: message boxes, file dialogs,
// modal showing of a dialog, the Esc key and message processing. The application runs on
// QtPlatform; tests run on a scripted stand-in that answers for the person at the screen.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace ncferry::app {

// Modal results as the dialogs report them.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalYes = 6;
inline constexpr int kModalNo = 7;

// A file-open or file-save dialog component: the file name it proposes and, after a confirmed
// run, the one chosen; the filter in the "text|pattern|text|pattern" form.
struct FileDialog {
    QString FileName;
    QString Filter;
};

class Platform {
  public:
    // YesNo has No for its default button: Enter keeps what runs.
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~Platform() = default;

    // A message box; returns kModalOk or kModalCancel (kModalYes or kModalNo for YesNo).
    virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           Buttons buttons) = 0;
    // The framework's error box for a refused input or an unexpected error.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    // True when the user confirmed a file; dialog.FileName then holds its path.
    virtual bool ExecuteOpen(QWidget* parent, FileDialog& dialog) = 0;
    virtual bool ExecuteSave(QWidget* parent, FileDialog& dialog) = 0;
    // A one-line input box with OK and Cancel: `value` comes in as the text proposed and goes
    // out as the text confirmed. False when cancelled.
    virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                            QString& value) = 0;
    // Shows the dialog modally and returns its modal result.
    virtual int ShowModal(QDialog& dialog) = 0;
    // Whether Esc is held down, or was pressed since the last call. An Esc that a dialog took
    // (to cancel it) is the dialog's, not a stop.
    virtual bool EscapePressed() = 0;
    // An operation starts: an Esc pressed before it is no stop of it.
    virtual void ForgetEscape() {}
    // Lets the window handle what is pending while a handler runs on.
    virtual void ProcessMessages() = 0;

    // ShowMessage of the framework: the text, no caption of its own, an OK button.
    void ShowMessage(QWidget* parent, const QString& text) {
        MessageBox(parent, text, QString(), Buttons::Ok);
    }
};

}  // namespace ncferry::app
