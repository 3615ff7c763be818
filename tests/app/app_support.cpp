/*
 * Gives a test its own toolkit and person, and a platform that records what it is asked to show
 * and then answers from queues or forwards to the toolkit's own dialogs. A test listener makes the
 * backend before the test and drops it afterwards; Kit() and Who() read from it, so they work only
 * while a test runs. Window joins a temporary folder, a pseudo-terminal and the scripted platform
 * to one application. Modal forms are driven through the person, from within their own loop.
 */
#include "app_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/temp_folder.h"
#include "ui/contract.h"

namespace ncferry::app::testing {

namespace {

// A toolkit and a person of their own for every test, so nothing one test left behind (a
// timer, an answer, the virtual clock) reaches the next.
class FreshBackend final : public ::testing::EmptyTestEventListener {
  public:
    // GoogleTest calls this before it constructs the fixture and OnTestEnd after it destroys it,
    // so fixture members may use Kit() and Who() too.
    void OnTestStart(const ::testing::TestInfo&) override { backend_ = ProgramBackend().make(); }
    void OnTestEnd(const ::testing::TestInfo&) override { backend_ = {}; }
    ui::contract::Backend& Get() {
        if (!backend_.toolkit) throw std::logic_error("no backend outside a test");
        return backend_;
    }

  private:
    ui::contract::Backend backend_;
};

FreshBackend& Backend() {
    // Append hands the listener to GoogleTest, which deletes it; a static object instead of a
    // pointer would be destroyed twice.
    static FreshBackend* const backend = [] {
        auto* listener = new FreshBackend;
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return *backend;
}

// Registers the listener before main runs. Left to the first Kit() inside a test, it would miss
// that test's start and Get() would throw.
[[maybe_unused]] FreshBackend& kRegistered = Backend();

}  // namespace

ui::Toolkit& Kit() {
    return *Backend().Get().toolkit;
}

Person& Who() {
    return *Backend().Get().person;
}

ScriptedPlatform::ScriptedPlatform() = default;
ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::UseRealDialogs() {
    // There is no way back: from here on the calls are still recorded, but the answer queues and
    // scripts are not used.
    real_ = &Kit().RealPlatform();
}

int ScriptedPlatform::MessageBox(ui::Form* parent, const std::string& text,
                                 const std::string& caption, Buttons buttons) {
    shown.push_back({Shown::Kind::Message, text, caption, buttons});
    if (real_) return real_->MessageBox(parent, text, caption, buttons);
    // Enter takes the default button: No for a question whose default is No.
    if (messageAnswers.empty()) return buttons == Buttons::YesNo ? kModalNo : kModalOk;
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

void ScriptedPlatform::ErrorBox(ui::Form* parent, const std::string& text) {
    shown.push_back({Shown::Kind::Error, text, std::string()});
    if (real_) real_->ErrorBox(parent, text);
}

bool ScriptedPlatform::ExecuteOpen(ui::Form* parent, ui::FileDialog& dialog) {
    shown.push_back({Shown::Kind::OpenFile, dialog.FileName, dialog.Filter});
    if (real_) return real_->ExecuteOpen(parent, dialog);
    // Runs before the queue is looked at, so the callback can still supply the answer to this very
    // dialog.
    if (whileFileDialogOpen) whileFileDialogOpen();
    if (fileAnswers.empty()) return false;
    // A copy, because pop_front destroys the element. A nullopt is used up like any answer and
    // leaves the proposed name unchanged.
    const std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer) return false;
    dialog.FileName = *answer;
    return true;
}

bool ScriptedPlatform::ExecuteSave(ui::Form* parent, ui::FileDialog& dialog) {
    shown.push_back({Shown::Kind::SaveFile, dialog.FileName, dialog.Filter});
    if (real_) return real_->ExecuteSave(parent, dialog);
    if (fileAnswers.empty()) return false;
    const std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer) return false;
    dialog.FileName = *answer;
    return true;
}

bool ScriptedPlatform::InputQuery(ui::Form* parent, const std::string& caption,
                                  const std::string& prompt, std::string& value) {
    shown.push_back({Shown::Kind::Input, value, prompt, Buttons::OkCancel});
    if (real_) return real_->InputQuery(parent, caption, prompt, value);
    if (whileInputOpen) whileInputOpen();
    if (inputAnswers.empty()) return false;
    const std::optional<std::string> answer = inputAnswers.front();
    inputAnswers.pop_front();
    if (!answer) return false;
    value = *answer;
    return true;
}

int ScriptedPlatform::ShowModal(ui::Form& form) {
    shown.push_back({Shown::Kind::Modal, form.Name(), form.Caption()});
    if (real_) return real_->ShowModal(form);
    ModalScript script;
    if (!modalScripts.empty()) {
        script = std::move(modalScripts.front());
        modalScripts.pop_front();
    }
    // From inside the modal loop, once the form shows and has the keyboard.
    Who().Expect([&form, script](Person&, const ui::testing::ModalSeen& seen) {
        EXPECT_EQ(seen.form, &form) << "another window came first: " << seen.title;
        AwaitInput(form);
        if (script) {
            script(form);
        } else {
            form.Close();
        }
        // A form left open would keep ShowModal below from returning, so the test fails here
        // instead of hanging.
        if (form.Visible()) {
            ADD_FAILURE() << "the script left " << form.Name() << " open";
            form.Close();
        }
    });
    return form.ShowModal();
}

bool ScriptedPlatform::EscapePressed() {
    ++escapePolls;
    if (real_) return real_->EscapePressed();
    Kit().RealPlatform().ProcessMessages();
    // The count went up before this test: with escapeFromPoll 3, polls 1 and 2 return false, and
    // poll 3 and later ones true. Zero turns the counting rule off.
    return escape || (escapeFromPoll > 0 && escapePolls >= escapeFromPoll);
}

void ScriptedPlatform::ForgetEscape() {
    if (real_) real_->ForgetEscape();
}

void ScriptedPlatform::ProcessMessages() {
    // Counts direct calls only; the events EscapePressed handles go straight to the real platform.
    ++pumps;
    if (real_) return real_->ProcessMessages();
    Kit().RealPlatform().ProcessMessages();
}

std::vector<Shown> ScriptedPlatform::Of(Shown::Kind kind) const {
    std::vector<Shown> out;
    for (const Shown& s : shown) {
        if (s.kind == kind) out.push_back(s);
    }
    return out;
}

TempDir::TempDir() {
    const std::string made =
        ncferry::testing::MakeTempFolder((fs::temp_directory_path() / "ncferry-app-XXXXXX").string());
    // With an empty path, files would land in the current directory.
    if (made.empty()) throw std::runtime_error("no temporary folder");
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TableImage(std::uint8_t storedMode,
                       const std::vector<std::pair<int, std::string>>& entries, std::size_t size) {
    // At least full size while filling, so entries fit even when a short image is wanted; the last
    // resize cuts it. Entry 1 starts at byte 40, entry 100 at 4000.
    std::string image(std::max<std::size_t>(size, 4040), '\0');
    image[0] = static_cast<char>(storedMode);
    // Bytes 1 to 39 become 0xA1 to 0xC7; byte 0 keeps the mode.
    for (std::size_t i = 1; i < 40; ++i) image[i] = static_cast<char>(0xA0 + i);
    for (const auto& [id, text] : entries) {
        image.replace(static_cast<std::size_t>(id) * 40, text.size(), text);
    }
    for (std::size_t i = 4040; i < image.size(); ++i) image[i] = static_cast<char>('a' + i % 26);
    image.resize(size);
    return image;
}

Window::Window(std::vector<std::pair<int, std::string>> comPaths,
               std::optional<std::uint16_t> ncPort) {
    options.deviceTablePath = TableFile().string();
    options.comPaths = {{3, com3.Path()}};
    for (auto& p : comPaths) options.comPaths.push_back(std::move(p));
    options.ncPort = ncPort;
}

Window::~Window() {
    // The window first: closing it may still take an answer.
    app.reset();
    // Needs the test's person, so a Window must be destroyed before its test ends.
    EXPECT_TRUE(Who().AllAnswered()) << "an answer was left, or a modal window found none";
}

Application& Window::Start() {
    // The old one first: it holds the serial port exclusively.
    app.reset();
    // Platform, options and folder outlive the application, so a second Start() acts as a restart
    // on the same table file.
    app = std::make_unique<Application>(Kit(), platform, options);
    app->Start();
    return *app;
}

void Choose(ui::ComboBox* box, int index) {
    box->SetItemIndex(index);
    box->PersonChanged();
}

void Retype(ui::Control& box, const std::string& text) {
    // Real key events, so unlike Choose they have no effect while the window takes no input.
    Who().Key(box, Person::Ctrl("a"));
    Who().Type(box, text);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
    return Who().PumpUntil(done, ms);
}

}  // namespace ncferry::app::testing
