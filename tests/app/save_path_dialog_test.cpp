// The save-path dialog: its modal results, the focus on Cancel, and the local save.
#include <gtest/gtest.h>

#include <ostream>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app_support.h"

namespace ncferry::app::testing {
namespace {

// Opens the save-path dialog modally, lets a script act on it, and checks the modal result, the
// focus and the bytes of a local save. A test sets the memo, the selected entry and the file
// dialog's answer first, then calls Show, which queues the script and returns the result once the
// dialog has ended. The local save takes its text from the main form's memo and its proposed name
// from the directory state, so both are reached through the application. It ends the dialog with 3
// whether it saved, failed or was dismissed.
class SavePathDialog : public ::testing::Test {
  protected:
    void SetUp() override { w.Start(); }
    // The application's own form, not a new one: text set before Show is there when the dialog
    // opens and can still be read after it closes.
    TForm2& Dialog() { return w.app->Form2(); }
    // The script is queued first because ShowModal takes it from there, and it has to end the
    // dialog itself.
    int Show(ScriptedPlatform::ModalScript script) {
        w.platform.modalScripts.push_back(std::move(script));
        return w.platform.ShowModal(Dialog());
    }

    Window w;
};

// A key as the window system gives it: to the window's focus widget.
void KeyTo(ui::Key key) {
    Who().PressKey(Person::Named(key));
}

// One way to end the dialog: `act` must close it, and `result` is 1 for OK, 2 for Cancel and 3 for
// the local save.
struct Ending {
    const char* name;
    std::function<void(TForm2&)> act;
    int result;
    friend void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }
};

class SavePathEndings : public SavePathDialog, public ::testing::WithParamInterface<Ending> {};

TEST_P(SavePathEndings, GiveTheirModalResult) {
    // Set before the dialog opens, to show that no ending, Cancel included, changes or clears the
    // path.
    Dialog().Edit1->SetText(std::string("\\PRG\\NEW.CNC"));
    EXPECT_EQ(Show([](ui::Form& d) { GetParam().act(static_cast<TForm2&>(d)); }),
              GetParam().result);
    EXPECT_FALSE(Dialog().Visible());
    // The caller reads the path itself afterwards.
    EXPECT_EQ(Dialog().Edit1->Text(), std::string("\\PRG\\NEW.CNC"));
}

// Esc, the close box and an early Enter all count as Cancel. LocalSaveDismissed queues no file
// answer, so its file dialog is cancelled, yet the result is 3 and not 2.
INSTANTIATE_TEST_SUITE_P(
    Ways, SavePathEndings,
    ::testing::Values(Ending{"Ok", [](TForm2& d) { d.BitBtn1->Click(); }, 1},
                      Ending{"Cancel", [](TForm2& d) { d.BitBtn2->Click(); }, 2},
                      Ending{"Escape", [](TForm2&) { KeyTo(ui::Key::Escape); }, 2},
                      Ending{"CloseBox", [](TForm2& d) { Who().CloseBox(d); }, 2},
                      // The dialog has just painted, so Enter goes to Cancel.
                      Ending{"EnterAtOnce",
                             [](TForm2& d) {
                                 d.Repaint();
                                 KeyTo(ui::Key::Enter);
                             },
                             2},
                      Ending{"LocalSaveDismissed", [](TForm2& d) { d.SpeedButton1->Click(); }, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavePathDialog, PaintingMovesTheFocusToCancelButTypingKeepsIt) {
    Show([](ui::Form& d) {
        auto& dialog = static_cast<TForm2&>(d);
        // Painting the dialog itself moves the focus to Cancel; painting only the edit, further
        // down, must not.
        dialog.Repaint();
        EXPECT_TRUE(dialog.BitBtn2->Focused());

        Who().Type(*dialog.Edit1, "ABC");
        dialog.Edit1->Repaint();
        // Lets pending paint events run before the focus is checked, so that a late one cannot
        // move it unseen.
        Kit().RealPlatform().ProcessMessages();
        EXPECT_TRUE(dialog.Edit1->Focused());
        // One more letter after the repaint: "ABCD" shows that the text was neither replaced nor
        // the typing interrupted.
        Who().Type(*dialog.Edit1, "D");
        EXPECT_EQ(dialog.Edit1->Text(), "ABCD");

        dialog.BitBtn1->Click();
    });
}

TEST_F(SavePathDialog, LocalSaveWritesTheMemoWithCrLfAndNothingMore) {
    w.app->Form1().Memo1->SetText(std::string("O0001\nG01 X1.5 (进给)\nM30"));
    w.app->State().directory.Select(nullptr);
    const fs::path target = w.dir / "out.cnc";
    // Longer than the 27 bytes to be saved, so a save that did not cut the old file short would
    // leave x's at the end.
    WriteBytes(target, std::string(100, 'x'));
    w.platform.fileAnswers.push_back((target.string()));

    EXPECT_EQ(Show([](ui::Form& d) { static_cast<TForm2&>(d).SpeedButton1->Click(); }), 3);
    // Each LF becomes CR LF, the two Chinese characters take two bytes each in code page 936, and
    // M30 gets no line end because the memo has none there.
    EXPECT_EQ(ReadBytes(target), "O0001\r\nG01 X1.5 (\xBD\xF8\xB8\xF8)\r\nM30");

    const auto asked = w.platform.Of(Shown::Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, std::string());  // no file row chosen
    // For a file dialog the record's caption holds the filters, as pairs of label and pattern.
    EXPECT_EQ(asked[0].caption, std::string("*.*|*.*|*.cnc|*.cnc|*.nc|*.nc"));
}

struct MemoCase {
    const char* name;
    const char* memo;
    std::string bytes;
    friend void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }
};

class LocalSaveBytes : public SavePathDialog, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(LocalSaveBytes, AreTheMemosText) {
    w.app->Form1().Memo1->SetText(std::string(GetParam().memo));
    const fs::path target = w.dir / "memo.txt";
    w.platform.fileAnswers.push_back((target.string()));
    EXPECT_EQ(Show([](ui::Form& d) { static_cast<TForm2&>(d).SpeedButton1->Click(); }), 3);
    // Also holds for the empty memo, which must give a file of no bytes rather than no file.
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadBytes(target), GetParam().bytes);
    EXPECT_TRUE(w.platform.Of(Shown::Kind::Error).empty());
}

// Line ends are converted one for one: a final one is kept, leading empty lines stay, and none is
// added.
INSTANTIATE_TEST_SUITE_P(Memos, LocalSaveBytes,
                         ::testing::Values(MemoCase{"Empty", "", ""},
                                           MemoCase{"TrailingLineEnd", "A\nB\n", "A\r\nB\r\n"},
                                           MemoCase{"EmptyLines", "\n\nX", "\r\n\r\nX"},
                                           MemoCase{"Chinese", "代码", "\xB4\xFA\xC2\xEB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavePathDialog, ProposesTheSelectedFileName) {
    browser::DirEntry row;
    row.attribute = 32;
    row.name = "PART";
    row.extension = "CNC";
    w.app->State().directory.Select(&row);
    // Name and extension are joined with a dot. This is checked first, so that a failure below
    // points to the dialog and not to the selection.
    ASSERT_EQ(w.app->State().directory.SelectedFileName(), "PART.CNC");
    // The file dialog is dismissed for want of an answer, but its proposal has been recorded by
    // then.
    Show([](ui::Form& d) { static_cast<TForm2&>(d).SpeedButton1->Click(); });
    EXPECT_EQ(w.platform.Of(Shown::Kind::SaveFile).at(0).text, std::string("PART.CNC"));
}

TEST_F(SavePathDialog, FailuresToSaveAreShownNotSwallowed) {
    // A folder that does not exist, then a text that code page 936 cannot hold.
    w.platform.fileAnswers.push_back(((w.dir / "no" / "x.cnc").string()));
    // A failed save still ends the dialog with 3, so the result alone does not tell the caller
    // that a file was written.
    EXPECT_EQ(Show([](ui::Form& d) { static_cast<TForm2&>(d).SpeedButton1->Click(); }), 3);
    w.app->Form1().Memo1->SetText(std::string("G00 \U0001F600"));
    const fs::path target = w.dir / "emoji.cnc";
    w.platform.fileAnswers.push_back((target.string()));
    EXPECT_EQ(Show([](ui::Form& d) { static_cast<TForm2&>(d).SpeedButton1->Click(); }), 3);

    // One error box for each of the two failed saves.
    EXPECT_EQ(w.platform.Of(Shown::Kind::Error).size(), 2u);
    // Text that cannot be encoded must not leave an empty or partial file behind.
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace ncferry::app::testing
