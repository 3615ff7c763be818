// Forms on a backend: made from their table, closed through one sequence, run modally, and
// keyed with Esc and Enter.
#include <functional>
#include <string>
#include <vector>

#include "ui/contract.h"

namespace ncferry::ui::contract {
namespace {

// Drives forms through a backend supplied by the test fixture, with a scripted person giving the
// input. Two tables serve the tests: a main form with varied control states, and a dialog whose OK
// and Cancel buttons are wired to Enter and Esc. Closing passes through the query first and the
// close handler after it, whether it begins with a person, with code or with a modal result. For a
// modal run the person's script is registered before the window opens, because the call that shows
// it blocks until the run ends.
const ControlRow kMainControls[] = {
    {.name = "Label1", .kind = ControlKind::Label, .bounds = {8, 8, 60, 13}, .caption = "Port"},
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 24, 120, 21},
     .caption = "COM1", .font = SongTi(12), .color = kBlueText},
    {.name = "BitBtn1", .kind = ControlKind::Button, .bounds = {8, 56, 75, 25},
     .caption = "Send", .glyph = Glyph::Send},
    {.name = "Button2", .kind = ControlKind::Button, .bounds = {96, 56, 75, 25},
     .caption = "Hidden", .visible = false},
    {.name = "Button3", .kind = ControlKind::Button, .bounds = {184, 56, 75, 25},
     .caption = "Off", .enabled = false},
};
const FormLayout kMain{.name = "Form1", .caption = "ncferry", .bounds = {100, 100, 300, 120},
                     .font = FormFont(11), .controls = kMainControls};

const ControlRow kDialogControls[] = {
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 8, 160, 21}},
    {.name = "OkButton", .kind = ControlKind::Button, .bounds = {8, 40, 75, 25},
     .caption = "OK", .glyph = Glyph::Ok},
    {.name = "CancelButton", .kind = ControlKind::Button, .bounds = {96, 40, 75, 25},
     .caption = "Cancel", .glyph = Glyph::Cancel},
};
const FormLayout kDialog{.name = "Form2", .caption = "Save as", .bounds = {150, 150, 180, 72},
                       .dialog = true, .controls = kDialogControls};

// A dialog with OK (default, Enter) and Cancel (Esc).
std::unique_ptr<Form> Dialog(Toolkit& kit) {
    // The form lives on the heap, so the button references taken here still point at its controls
    // once the pointer has been handed to the caller.
    auto form = std::make_unique<Form>(kit, kDialog);
    auto& ok = form->Get<Button>("OkButton");
    auto& cancel = form->Get<Button>("CancelButton");
    // A modal result on a button is what lets a click end a modal run, and the run then returns
    // that value. A test that only wants to count clicks sets it back to kModalNone.
    ok.SetModalResult(kModalOk);
    cancel.SetModalResult(kModalCancel);
    // Enter in the edit presses the default button and Esc the cancel button. Without these two
    // calls the keyboard cases below would have no button to reach.
    form->SetDefaultButton(&ok);
    form->SetCancelButton(&cancel);
    return form;
}

TEST_P(FormContract, TheTableGivesEachControlItsKindPlaceFaceAndState) {
    auto form = Shown(kMain);
    EXPECT_EQ(form->Caption(), "ncferry");
    // The hidden Button2 and the disabled Button3 count too: visibility and enabling are states of
    // a control, not reasons to leave it out.
    EXPECT_EQ(form->Controls().size(), 5u);
    const auto& edit = form->Get<Edit>("Edit1");
    EXPECT_EQ(edit.Text(), "COM1");
    EXPECT_EQ(edit.Bounds(), (Rect{8, 24, 120, 21}));
    EXPECT_EQ(edit.GetFont(), SongTi(12));
    EXPECT_EQ(edit.TextColor(), kBlueText);
    const auto& send = form->Get<Button>("BitBtn1");
    EXPECT_EQ(send.Caption(), "Send");
    EXPECT_EQ(send.GetGlyph(), Glyph::Send);
    EXPECT_EQ(send.GetFont(), FormFont(11));  // no face of its own: the form's
    EXPECT_FALSE(form->Get<Button>("Button2").Visible());
    EXPECT_FALSE(form->Get<Button>("Button3").Enabled());
    // The row says nothing about tab stops, so a label is left out by its kind, while a button
    // takes part by default.
    EXPECT_FALSE(form->Get<Label>("Label1").TabStop());
    EXPECT_TRUE(send.TabStop());
    // Get checks the kind as well as the name: BitBtn1 exists but is no Edit, and that throws just
    // as an unknown name does.
    EXPECT_THROW(form->Get<Edit>("BitBtn1"), std::logic_error);
    EXPECT_THROW(form->Get<Button>("Nothing"), std::logic_error);
}

TEST_P(FormContract, CloseGoesThroughTheQueryTheHandlerAndHides) {
    struct Case {
        const char* what;
        bool refuse;
        std::function<void(Form&, testing::Person&)> close;
    };
    // Two ways to close, each once allowed and once refused, so that a person's close box and
    // Close() from code are held to the same sequence.
    const Case cases[] = {
        {"the close box", false, [](Form& f, testing::Person& p) { p.CloseBox(f); }},
        {"the close box refused", true, [](Form& f, testing::Person& p) { p.CloseBox(f); }},
        {"from code", false, [](Form& f, testing::Person&) { f.Close(); }},
        {"from code refused", true, [](Form& f, testing::Person&) { f.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kMain);
        std::vector<std::string> order;
        // The query decides through its reference argument. On a refusal OnClose must not run,
        // which is why the expected order is then the query alone.
        form->OnCloseQuery = [&](bool& canClose) {
            order.push_back("query");
            canClose = !c.refuse;
        };
        form->OnClose = [&] { order.push_back("close"); };
        c.close(*form, Who());
        const std::vector<std::string> expected =
            c.refuse ? std::vector<std::string>{"query"}
                     : std::vector<std::string>{"query", "close"};
        EXPECT_EQ(order, expected);
        // A refused form stays on the screen and an accepted one is hidden. The form object is
        // still there to be asked, since closing does not destroy it.
        EXPECT_EQ(form->Visible(), c.refuse);
    }
}

TEST_P(FormContract, AModalRunEndsWithTheButtonsResultOrCancelOnClose) {
    struct Case {
        const char* what;
        testing::Person::Answer answer;
        int result;
    };
    // The close box and Esc both come out as kModalCancel, so a caller need not tell them from the
    // Cancel button. Enter typed in the edit goes to the default button and gives kModalOk.
    const Case cases[] = {
        {"OK", [](testing::Person& p, const testing::ModalSeen&) { p.ClickButton("OK"); },
         kModalOk},
        {"Cancel",
         [](testing::Person& p, const testing::ModalSeen&) { p.ClickButton("Cancel"); },
         kModalCancel},
        {"the close box",
         [](testing::Person& p, const testing::ModalSeen& m) { p.CloseBox(*m.form); },
         kModalCancel},
        {"Esc", [](testing::Person& p, const testing::ModalSeen&) { p.Escape(); }, kModalCancel},
        {"typed and Enter",
         [](testing::Person& p, const testing::ModalSeen&) { p.TypeAndEnter("O0001.NC"); },
         kModalOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = Dialog(Kit());
        int closes = 0;
        dialog->OnClose = [&] { ++closes; };
        // Registered first because ShowModal does not return until the person has answered.
        Who().Expect(c.answer);
        EXPECT_EQ(Plat().ShowModal(*dialog), c.result);
        // The result stays readable on the form after the run, together with the cleared Visible
        // and Modal states.
        EXPECT_EQ(dialog->ModalResult(), c.result);
        EXPECT_FALSE(dialog->Visible());
        EXPECT_FALSE(dialog->Modal());
        // One close for one run, whichever way it ended: a button's result goes through the same
        // sequence as the close box and must not run the handler twice.
        EXPECT_EQ(closes, 1);
        ASSERT_FALSE(Who().Seen().empty());
        EXPECT_EQ(Who().Seen().back().title, "Save as");
        EXPECT_EQ(Who().Seen().back().form, dialog.get());
    }
    // What was typed stays in the dialog for the caller to read.
    Who().Expect([](testing::Person& p, const testing::ModalSeen&) { p.TypeAndEnter("P1"); });
    auto dialog = Dialog(Kit());
    dialog->ShowModal();
    EXPECT_EQ(dialog->Get<Edit>("Edit1").Text(), "P1");
}

TEST_P(FormContract, AModalCloseTheQueryRefusesKeepsTheRunGoing) {
    auto dialog = Dialog(Kit());
    int queries = 0;
    // The counter refuses the first close and allows the second: 1 > 1 is false, 2 > 1 is true.
    dialog->OnCloseQuery = [&](bool& canClose) { canClose = ++queries > 1; };
    Who().Expect([](testing::Person& p, const testing::ModalSeen& m) {
        p.ClickButton("OK");   // refused: the dialog stays
        EXPECT_TRUE(m.form->Visible());
        p.ClickButton("Cancel");
    });
    // The refused OK leaves nothing behind. The result comes from the Cancel that was let through,
    // not from the first button pressed.
    EXPECT_EQ(dialog->ShowModal(), kModalCancel);
    EXPECT_EQ(queries, 2);
}

TEST_P(FormContract, KeysGoToTheFormFirstThenEscAndEnterToItsButtons) {
    struct Case {
        const char* what;
        KeyEvent key;
        bool formTakes;  // OnKeyDown handles it
        std::vector<std::string> clicked;
    };
    // Where the form takes the key, the expected list of clicks is empty: a handled Esc or Enter
    // goes no further to the buttons. F1 has no button and clicks nothing either way.
    const Case cases[] = {
        {"Esc", {.key = Key::Escape}, false, {"Cancel"}},
        {"Enter", {.key = Key::Enter}, false, {"OK"}},
        {"Esc the form takes", {.key = Key::Escape}, true, {}},
        {"Enter the form takes", {.key = Key::Enter}, true, {}},
        {"another key", {.key = Key::F1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Dialog(Kit());
        form->Show();
        std::vector<std::string> clicked;
        auto& ok = form->Get<Button>("OkButton");
        auto& cancel = form->Get<Button>("CancelButton");
        // Clears the results set by Dialog(), so that a press shows only in OnClick and does not
        // also set a modal result.
        ok.SetModalResult(kModalNone);
        cancel.SetModalResult(kModalNone);
        ok.OnClick = [&] { clicked.push_back("OK"); };
        cancel.OnClick = [&] { clicked.push_back("Cancel"); };
        std::vector<Key> seen;
        form->OnKeyDown = [&](const KeyEvent& key, bool& handled) {
            seen.push_back(key.key);
            handled = c.formTakes;
        };
        // Sent to the edit, not to the form, to show that the form sees a key before the control
        // with the keyboard acts on it.
        Who().Key(form->Get<Edit>("Edit1"), c.key);
        EXPECT_EQ(clicked, c.clicked);
        // The form hears the key exactly once, taken or not.
        EXPECT_EQ(seen, std::vector<Key>{c.key.key});
        EXPECT_TRUE(ok.Default());
        EXPECT_FALSE(cancel.Default());
    }
}

// A message box's keys: the default button has the keyboard at first, Tab moves it on, Enter
// and Space press the button that has it; Esc gives the box's Esc answer.
TEST_P(FormContract, AMessageBoxsKeysPressTheButtonWithTheKeyboard) {
    using B = Platform::Buttons;
    struct Case {
        const char* what;
        B buttons;
        std::vector<Key> keys;
        int result;
    };
    // In an OK and Cancel box the keyboard starts on OK, so one Tab followed by Space or Enter
    // gives Cancel. A question starts on No, and one Tab from there reaches Yes.
    const Case cases[] = {
        {"Enter", B::OkCancel, {Key::Enter}, kModalOk},
        {"Space", B::OkCancel, {Key::Space}, kModalOk},
        {"Tab then Space", B::OkCancel, {Key::Tab, Key::Space}, kModalCancel},
        {"Tab then Enter", B::OkCancel, {Key::Tab, Key::Enter}, kModalCancel},
        {"Esc", B::OkCancel, {Key::Escape}, kModalCancel},
        {"Enter on a question whose default is No", B::YesNo, {Key::Enter}, kModalNo},
        {"Tab then Space on it", B::YesNo, {Key::Tab, Key::Space}, kModalYes},
        {"Enter on a note", B::Ok, {Key::Enter}, kModalOk},
    };
    auto main = Shown(kMain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holding the case by reference is sound because the script runs inside the MessageBox
        // call of the same pass, while c is still alive.
        Who().Expect([&c](testing::Person& p, const testing::ModalSeen&) {
            for (const Key key : c.keys) p.PressKey(testing::Person::Named(key));
        });
        EXPECT_EQ(Plat().MessageBox(main.get(), "Read O0001?", "ncferry", c.buttons), c.result);
    }
}

// A dialog shown modally is painted before a person's answer reaches it: a handler of its
// paint has run by then.
TEST_P(FormContract, AModalDialogIsPaintedOnceShown) {
    auto dialog = Dialog(Kit());
    int paints = 0;
    dialog->OnPaint = [&] { ++paints; };
    // Starts at -1, a value the paint counter cannot have, so a script that never ran shows up
    // differently from a dialog that was not painted.
    int paintsSeen = -1;
    Who().Expect([&](testing::Person& p, const testing::ModalSeen&) {
        // Copied before the click, so that paints caused by pressing the button or closing the
        // dialog do not count.
        paintsSeen = paints;
        p.ClickButton("OK");
    });
    EXPECT_EQ(Plat().ShowModal(*dialog), kModalOk);
    EXPECT_GT(paintsSeen, 0);
}

}  // namespace
}  // namespace ncferry::ui::contract
