// What the window tests share, on whichever backend the test program runs them: the test's
// toolkit and person (made afresh for every test by the program's support file), a scripted
// stand-in for the modal pieces, temporary folders, device table files, pseudo-terminals and
// a watch on the device table file's writes.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "support/pseudo_terminal.h"
#include "support/write_counter.h"
#include "ui/controls.h"
#include "ui/person.h"
#include "ui/platform.h"

namespace ncferry::ui::contract {
struct BackendFactory;
}  // namespace ncferry::ui::contract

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

using ui::testing::Person;

// The test's toolkit, and the person at its screen.
ui::Toolkit& Kit();
Person& Who();

// What only the program's backend knows (its support file): the backend every test gets,
// and the looks at it.
ui::contract::BackendFactory ProgramBackend();
// Waits until the form shows and has the keyboard, as a person waits before using a window.
void AwaitInput(ui::Form& form);
// Whether a modal window is open now.
bool ModalOpen();
// Calls `changed` with each new value the bar shows.
void WatchBar(ui::ProgressBar& bar, std::function<void(std::int64_t value)> changed);
// Calls `changed` with each change of the memo's text, as its editor reports them.
void WatchMemo(ui::Memo& memo, std::function<void()> changed);
// Whether the memo's editor keeps undo steps.
bool UndoKept(const ui::Memo& memo);
// Whether the control, or the form, shows on the screen.
bool OnScreen(const ui::Control& control);
bool OnScreen(const ui::Form& form);
// The form's size as a person drags its frame.
void DragFrame(ui::Form& form, int width, int height);
// Whether the status bar's panel shows its text red on the screen.
bool ShowsRed(const ui::StatusBar& bar, int panel);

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
// UseRealDialogs() the toolkit's own modal windows show instead, for a test to answer through
// the person (Who()); what was shown is recorded all the same.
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
    // Shows the form modally, runs the next script on it from inside its modal loop once it
    // has the keyboard (which should end it) and returns its result. Without a script the
    // form is closed.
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

// A pseudo-terminal pair (COM3 of every window), and the count of the device table file's
// writes.
using ncferry::testing::PseudoTerminal;
using ncferry::testing::WriteCounter;

// A folder, a scripted platform and an application whose table file lives in the folder.
// COM3 is a pseudo-terminal unless told otherwise.
struct Window {
    explicit Window(std::vector<std::pair<int, std::string>> comPaths = {},
                    std::optional<std::uint16_t> ncPort = std::nullopt);
    // Every answer left for a modal window was taken, and every modal window found one.
    ~Window();
    // Builds the application and runs its start-up (the table file is prepared before).
    Application& Start();

    fs::path TableFile() const { return dir / "IpAddr.dat"; }

    TempDir dir;
    PseudoTerminal com3;
    ScriptedPlatform platform;
    AppOptions options;
    std::unique_ptr<Application> app;
};

// A menu item chosen from code, as the framework's Click of an item: nothing when disabled.
inline void Trigger(ui::MenuItem* item) {
    if (item->enabled && item->OnClick) item->OnClick();
}
// An item of a combo box chosen from code, as the framework reports a selection: the handler
// runs whatever holds the window's input.
void Choose(ui::ComboBox* box, int index);
// A combo box's or an edit's text typed anew: Ctrl+A, then the text key by key.
void Retype(ui::Control& box, const std::string& text);

// Lets the window work until `done` holds; false when `ms` passed first.
bool PumpUntil(const std::function<bool()>& done, int ms = 30000);

}  // namespace ncferry::app::testing
