// What the window tests share: the Qt application on the offscreen platform and the window
// layer's Qt toolkit, a scripted stand-in for the modal pieces, temporary folders, device table
// files, pseudo-terminals and a watch on the device table file's writes.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "ui/controls.h"
#include "ui/platform.h"
#include "ui/qt/native.h"

namespace ncferry::app::testing {

namespace fs = std::filesystem;

using ui::kDeviceImage;
using ui::kDirectoryImage;
using ui::kFileImage;
using ui::kModalCancel;
using ui::kModalNo;
using ui::kModalOk;
using ui::kModalYes;
using ui::Platform;

// The test program's toolkit: Qt's, on the offscreen platform.
ui::Toolkit& Kit();

// One thing the platform layer was asked to show.
struct Shown {
    enum class Kind { Message, Error, OpenFile, SaveFile, Modal, Input };
    Kind kind;
    // Message text, proposed file name, the form's name, or the input proposed.
    std::string text;
    std::string caption;  // caption, the file dialog's filter, or the input box's prompt
    Platform::Buttons buttons = Platform::Buttons::Ok;
};

// Answers for the person at the screen, in order, and records everything shown. With
// UseRealDialogs() the real dialogs of the window show instead, for a test to answer with real
// mouse clicks and keys (see person.h); what was shown is recorded all the same.
class ScriptedPlatform final : public Platform {
  public:
    using ModalScript = std::function<void(ui::Form&)>;

    ScriptedPlatform();
    ~ScriptedPlatform() override;
    void UseRealDialogs();

    int MessageBox(ui::Form* parent, const std::string& text, const std::string& caption,
                   Buttons buttons) override;
    void ErrorBox(ui::Form* parent, const std::string& text) override;
    bool ExecuteOpen(ui::Form* parent, ui::FileDialog& dialog) override;
    bool ExecuteSave(ui::Form* parent, ui::FileDialog& dialog) override;
    // Answers with the next of inputAnswers (nullopt: Cancel); cancelled when there is none.
    bool InputQuery(ui::Form* parent, const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    // Shows the form modally, runs the next script on it from inside its modal loop (which
    // should end it) and returns its result. Without a script the form is closed by its frame.
    int ShowModal(ui::Form& form) override;
    // Esc is held from poll `escapeFromPoll` on (counted from 1), or all along when `escape`.
    // Like the real key poll, it lets the window handle its events.
    bool EscapePressed() override;
    void ForgetEscape() override;
    void ProcessMessages() override;

    std::vector<Shown> Of(Shown::Kind kind) const;

    std::vector<Shown> shown;
    std::deque<int> messageAnswers;                       // OK when empty
    std::deque<std::optional<std::string>> fileAnswers;   // cancelled when empty
    std::deque<std::optional<std::string>> inputAnswers;  // cancelled when empty
    std::deque<ModalScript> modalScripts;
    // Runs while a file dialog is up, as if the person did something else meanwhile.
    std::function<void()> whileFileDialogOpen;
    // Runs while an input box is up, before its answer.
    std::function<void()> whileInputOpen;
    bool escape = false;
    int escapeFromPoll = 0;
    int escapePolls = 0;
    int pumps = 0;

  private:
    Platform* real_ = nullptr;
};

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// A device table file image: 4,040 bytes (or `size`), the stored link mode in byte 0, the
// given texts (GBK bytes) in their entries; filler bytes stand in the unused parts of entry 0
// so a save that rewrites them is caught.
std::string TableImage(std::uint8_t storedMode,
                       const std::vector<std::pair<int, std::string>>& entries,
                       std::size_t size = 4040);

// A pseudo-terminal pair; the serial link opens its terminal side.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& Path() const { return path_; }
    // The terminal side's speed in bits per second, as set by whoever opened it.
    unsigned Speed() const;
    // What has arrived on the far side so far.
    std::string Drain();

  private:
    int master_ = -1;
    std::string path_;
};

// Counts the times the file was closed after writing (inotify), so a test can tell how often
// the device table was saved.
class WriteCounter {
  public:
    explicit WriteCounter(const fs::path& dir);
    ~WriteCounter();
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;
    // Writes of `name` in the folder since the last call.
    int Writes(const std::string& name);

  private:
    int fd_ = -1;
};

// A folder, a scripted platform and an application whose table file lives in the folder.
// COM3 is a pseudo-terminal unless told otherwise.
struct Window {
    explicit Window(std::vector<std::pair<int, std::string>> comPaths = {},
                    std::optional<std::uint16_t> ncPort = std::nullopt);
    // Builds the application and runs its start-up (the table file is prepared before).
    Application& Start();

    fs::path TableFile() const { return dir / "IpAddr.dat"; }

    TempDir dir;
    PseudoTerminal com3;
    ScriptedPlatform platform;
    AppOptions options;
    std::unique_ptr<Application> app;
};

// The Qt widget behind a control or a form, for real input and pictures.
template <typename W = QWidget>
W* Widget(const ui::Control& control) {
    return qobject_cast<W*>(ui::qt::WidgetOf(control));
}
template <typename W = QWidget>
W* Widget(const ui::Form& form) {
    return qobject_cast<W*>(ui::qt::WidgetOf(form));
}
// A menu item chosen from code, as the framework's Click of an item: nothing when disabled.
inline void Trigger(ui::MenuItem* item) {
    if (item->enabled && item->OnClick) item->OnClick();
}

// The edit line of a combo box.
QLineEdit* EditLine(const ui::ComboBox* box);

// User input: typing into a widget (key events, as a person would), Ctrl+A, Backspace, Esc.
void TypeText(QWidget* widget, const QString& text);
// The whole text in one input event, as a paste or an input method delivers it.
void PasteText(QWidget* widget, const QString& text);
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Picks an item of a combo box from its list, as a mouse selection does.
void SelectItem(ui::ComboBox* box, int index);

// Lets the window work until `done` holds; false when `ms` passed first.
bool PumpUntil(const std::function<bool()>& done, int ms = 30000);

}  // namespace ncferry::app::testing
