// The input admission on a backend: while the window talks to the NC a person's input reaches
// only Esc and the modal windows the operation opens; the main window's close waits for the
// operation's end.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/contract.h"

namespace ncferry::ui::contract {
namespace {

const ControlRow kControls[] = {
    {.name = "Button1", .kind = ControlKind::Button, .bounds = {8, 8, 75, 25}, .caption = "Get"},
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 40, 120, 21}},
    {.name = "OkButton", .kind = ControlKind::Button, .bounds = {96, 8, 75, 25},
     .caption = "OK"},
};
const FormLayout kMain{.name = "Form1", .caption = "ncferry", .bounds = {100, 100, 300, 100},
                     .controls = kControls};
const FormLayout kOther{.name = "Form5", .caption = "Preview", .bounds = {420, 100, 300, 100},
                      .controls = kControls};
const FormLayout kQuestion{.name = "Form2", .caption = "Question", .bounds = {150, 150, 180, 100},
                         .dialog = true, .controls = kControls};

// Each case sends the same click, typing, Space and Esc to one form, held or not. The button and
// the edit share one counter, so an unheld form reaches 3 and a held one stays at 0.
TEST_P(AdmissionContract, APersonsInputWhileHeldReachesOnlyModalWindows) {
    struct Case {
        const char* what;
        bool held;
        const FormLayout* form;
        int clicks;  // of three tries: a click, typing, Enter on the button
    };
    const Case cases[] = {
        {"the main form", false, &kMain, 3},
        {"the main form while held", true, &kMain, 0},
        {"another form", false, &kOther, 3},
        {"another form while held", true, &kOther, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto main = Shown(kMain);
        Kit().SetMainForm(main.get());
        // Null means the case is about the main form itself, which is then used in its place;
        // otherwise the main form stays open beside the one under test.
        auto shown = c.form == &kMain ? nullptr : Shown(*c.form);
        Form& form = shown ? *shown : *main;
        int clicks = 0;
        auto& button = form.Get<Button>("Button1");
        button.OnClick = [&] { ++clicks; };
        auto& edit = form.Get<Edit>("Edit1");
        edit.OnChange = [&] { ++clicks; };
        int escapes = 0;
        // The form sees keys sent to its controls, so Esc pressed in the edit counts here; any
        // other key adds 0.
        form.OnKeyDown = [&](const KeyEvent& key, bool&) { escapes += key.key == Key::Escape; };
        {
            // The optional lets one block serve both kinds of case: an engaged hold is released at
            // the closing brace, after the last input.
            std::optional<AdmissionHold> hold;
            if (c.held) hold.emplace(Kit().Admission());
            Who().Click(button);
            Who().Type(edit, "x");
            Who().Key(button, KeyEvent{.key = Key::Space, .text = " "});
            Who().Key(edit, KeyEvent{.key = Key::Escape});  // Esc always: it stops the operation
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(escapes, 1);
        // Unset while the form still exists, since the toolkit was given a plain pointer and the
        // form is destroyed at the end of this pass.
        Kit().SetMainForm(nullptr);
    }
}

// One hold spans three modal windows in turn: a form, a message box and a line query. Each must
// take its answer while the main form stays shut to input.
TEST_P(AdmissionContract, WhileHeldAModalDialogAndAMessageBoxTakeTheirAnswers) {
    auto main = Shown(kMain);
    Kit().SetMainForm(main.get());
    int mainClicks = 0;
    main->Get<Button>("Button1").OnClick = [&] { ++mainClicks; };
    Form question(Kit(), kQuestion);
    question.Get<Button>("OkButton").SetModalResult(kModalOk);
    int typed = 0;
    question.Get<Edit>("Edit1").OnChange = [&] { ++typed; };

    AdmissionHold hold(Kit().Admission());
    // The answer is queued before the window opens, because ShowModal returns only once the
    // question has been answered.
    Who().Expect([&](testing::Person& p, const testing::ModalSeen& m) {
        EXPECT_EQ(m.form, &question);
        p.Click(main->Get<Button>("Button1"));  // the main form: dropped
        p.Type(question.Get<Edit>("Edit1"), "ab");
        p.ClickButton("OK");
    });
    EXPECT_EQ(Plat().ShowModal(question), kModalOk);
    // One change for each character of "ab", so the question's edit took both keys despite the
    // hold.
    EXPECT_EQ(typed, 2);

    Who().Expect([](testing::Person& p, const testing::ModalSeen& m) {
        EXPECT_EQ(m.title, "ncferry");
        EXPECT_EQ(m.text, "Delete O0001?");
        p.ClickButton("Yes");
    });
    EXPECT_EQ(Plat().MessageBox(main.get(), "Delete O0001?", "ncferry", Platform::Buttons::YesNo),
              kModalYes);

    // The typed N100 replaces the preset N1 instead of being added to it, and Enter accepts the
    // query.
    Who().Expect([](testing::Person& p, const testing::ModalSeen&) { p.TypeAndEnter("N100"); });
    std::string value = "N1";
    EXPECT_TRUE(Plat().InputQuery(main.get(), "Line", "Go to line", value));
    EXPECT_EQ(value, "N100");

    // With every modal window gone the hold still stands, so this click is dropped like the one
    // made during the question. The zero below covers both.
    Who().Click(main->Get<Button>("Button1"));
    EXPECT_EQ(mainClicks, 0);
    Kit().SetMainForm(nullptr);
}

// No hold is taken here: being modal is enough to keep input from the other forms. The two buttons
// share a counter, so a click that got through on either one would show.
TEST_P(AdmissionContract, AModalWindowTakesAllInputWhileItIsOpen) {
    auto main = Shown(kMain);
    Kit().SetMainForm(main.get());
    auto other = Shown(kOther);
    int clicks = 0;
    main->Get<Button>("Button1").OnClick = [&] { ++clicks; };
    other->Get<Button>("Button1").OnClick = [&] { ++clicks; };
    Form question(Kit(), kQuestion);
    question.Get<Button>("OkButton").SetModalResult(kModalOk);
    Who().Expect([&](testing::Person& p, const testing::ModalSeen&) {
        p.Click(main->Get<Button>("Button1"));
        p.Click(other->Get<Button>("Button1"));
        p.CloseBox(*main);
        p.ClickButton("OK");
    });
    EXPECT_EQ(Plat().ShowModal(question), kModalOk);
    EXPECT_EQ(clicks, 0);
    // The close box pressed during the question had no effect, neither then nor after the question
    // ended.
    EXPECT_TRUE(main->Visible());
    Who().Click(main->Get<Button>("Button1"));
    EXPECT_EQ(clicks, 1);
    Kit().SetMainForm(nullptr);
}

// A close refused during a hold is remembered and carried out from the loop after the outermost
// release, with its handlers run once, in their usual order.
TEST_P(AdmissionContract, TheMainFormsCloseWhileHeldWaitsForTheRelease) {
    auto main = Shown(kMain);
    Kit().SetMainForm(main.get());
    std::vector<std::string> order;
    main->OnCloseQuery = [&](bool&) { order.push_back("query"); };
    main->OnClose = [&] { order.push_back("close"); };
    {
        AdmissionHold hold(Kit().Admission());
        {
            // Holds nest: the end of this inner one must not let the close through, because the
            // outer one still stands.
            AdmissionHold nested(Kit().Admission());
            Who().CloseBox(*main);
            EXPECT_TRUE(Kit().Admission().CloseRequested());
            EXPECT_FALSE(main->Close());  // from code alike
        }
        // Runs the work deferred so far, so a close wrongly started by the inner release would
        // show in the checks that follow.
        Settle();
        EXPECT_TRUE(main->Visible());
        EXPECT_TRUE(order.empty());
    }
    // The last release has already dropped the request, but the close itself is only deferred, so
    // the form stays visible until the loop runs.
    EXPECT_FALSE(Kit().Admission().CloseRequested());
    EXPECT_TRUE(main->Visible());  // not inside the handler that held it
    ASSERT_TRUE(Who().PumpUntil([&] { return !main->Visible(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"query", "close"}));
    Kit().SetMainForm(nullptr);
}

// The close is requested first and the question opened afterwards, so the waiting request has to
// end a modal window that did not exist when it was made.
TEST_P(AdmissionContract, AQuestionOpenWhileTheMainFormsCloseWaitsGoesAsEscWouldCloseIt) {
    auto main = Shown(kMain);
    Kit().SetMainForm(main.get());
    int answer = -1;
    {
        AdmissionHold hold(Kit().Admission());
        Who().CloseBox(*main);
        // The program closes the question before the person needs to.
        Who().Expect([](testing::Person&, const testing::ModalSeen&) {});
        answer =
            Plat().MessageBox(main.get(), "Overwrite?", "ncferry", Platform::Buttons::OkCancel);
        EXPECT_TRUE(main->Visible());
    }
    // An OkCancel box ended this way reports Cancel, so the calling code sees a refusal and not a
    // consent to overwrite.
    EXPECT_EQ(answer, kModalCancel);
    ASSERT_TRUE(Who().PumpUntil([&] { return !main->Visible(); }));
    Kit().SetMainForm(nullptr);
}

}  // namespace
}  // namespace ncferry::ui::contract
