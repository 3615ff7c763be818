// A person's real input on the Qt backend: combo boxes change once a choice, the real message
// boxes and input box take their answers, Tab walks the table's order, Esc stops an operation
// while the rest of the person's input waits, and keys held or clicks doubled from before a
// question answer none of it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QWindow>
#include <string>
#include <vector>

#include "qt_fixture.h"
#include "ui/qt/qt_platform.h"

namespace ncferry::ui::qt::testing {
namespace {

// The order of the rows is the order Tab walks, and it differs on purpose from the order on
// screen: Edit2 stands at y = 100 but comes before Button1 at 40 and Edit1 at 70. A walk by
// position would therefore fail the Tab test below. Moving a row means changing the order expected
// there.
const ControlRow kControls[] = {
    {.name = "CB1", .kind = ControlKind::ComboBox, .bounds = {8, 8, 89, 21}},
    {.name = "Edit2", .kind = ControlKind::Edit, .bounds = {8, 100, 60, 21}},
    {.name = "Button1", .kind = ControlKind::Button, .bounds = {8, 40, 75, 25}, .caption = "Get"},
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 70, 60, 21}},
    {.name = "Label1", .kind = ControlKind::Label, .bounds = {100, 70, 40, 16}, .caption = "ID"},
};
const FormLayout kMain{
    .name = "Form1", .caption = "ncferry", .bounds = {100, 100, 300, 200}, .controls = kControls};

// Leaves the event's text empty, unlike Person::Named, which gives Enter, Space and Tab their
// characters. What a test sees after such a key comes from the key code.
KeyEvent Pressed(ui::Key key) {
    return KeyEvent{.key = key};
}

// The changes are gathered in a list compared with a list of one text, so a second notice for the
// same choice fails as surely as none. The cases start from item 0: choosing index 2 gives COM3,
// one Down gives COM2.
TEST_F(QtBackendTest, AComboChangesOnceForAChoiceByMouseOrArrowKey) {
    const struct {
        const char* what;
        std::function<void(ComboBox&, Person&)> act;
        std::string text;
    } cases[] = {
        {"chosen from the list", [](ComboBox& b, Person& p) { p.ChooseItem(b, 2); }, "COM3"},
        {"the next by the arrow key",
         [](ComboBox& b, Person& p) { p.Key(b, Pressed(ui::Key::Down)); }, "COM2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kMain);
        auto& box = form->Get<ComboBox>("CB1");
        box.SetItems({"COM1", "COM2", "COM3", "COM4"});
        // Set before OnChange is attached, so nothing the set-up does can be counted as a change
        // by the person.
        box.SetItemIndex(0);
        std::vector<std::string> changes;
        // The text is read inside the handler, so the box must already show the new choice when
        // OnChange runs, not just afterwards.
        box.OnChange = [&] { changes.push_back(box.Text()); };
        c.act(box, who);
        EXPECT_EQ(changes, std::vector<std::string>{c.text});
        EXPECT_FALSE(As<QComboBox>(box)->view()->isVisible());
    }
}

TEST_F(QtBackendTest, EnterGoesToTheFocusedButtonElseToTheDefaultOne) {
    const ControlRow controls[] = {
        {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {11, 56, 238, 21}},
        {.name = "BitBtn1",
         .kind = ControlKind::Button,
         .bounds = {59, 102, 75, 25},
         .caption = "OK"},
        {.name = "BitBtn2",
         .kind = ControlKind::Button,
         .bounds = {163, 102, 75, 25},
         .caption = "Cancel"},
    };
    const FormLayout layout{.name = "Form2",
                        .caption = "File Save AS....",
                        .bounds = {476, 165, 296, 154},
                        .dialog = true,
                        .controls = controls};
    const struct {
        const char* what;
        const char* focused;
        ui::Key key;
        std::vector<std::string> clicked;
    } cases[] = {
        {"Enter in the edit", "Edit1", ui::Key::Enter, {"OK"}},
        {"Enter on Cancel", "BitBtn2", ui::Key::Enter, {"Cancel"}},
        {"Space on Cancel", "BitBtn2", ui::Key::Space, {"Cancel"}},
        {"Enter on OK", "BitBtn1", ui::Key::Enter, {"OK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(layout);
        auto& ok = form->Get<Button>("BitBtn1");
        // OK is the default button in all four cases. Enter in the edit must reach it, while Enter
        // on the focused Cancel must give Cancel alone: the focus goes before the default.
        form->SetDefaultButton(&ok);
        std::vector<std::string> clicked;
        ok.OnClick = [&] { clicked.push_back("OK"); };
        form->Get<Button>("BitBtn2").OnClick = [&] { clicked.push_back("Cancel"); };
        who.Key(*form->Find(c.focused),
                KeyEvent{.key = c.key, .text = c.key == ui::Key::Space ? " " : ""});
        EXPECT_EQ(clicked, c.clicked);
    }
}

TEST_F(QtBackendTest, TheRealMessageBoxTakesItsAnswerByClickOrKey) {
    using Buttons = Platform::Buttons;
    // Sends the key straight to the native window of the box. It may run only as an answer inside
    // the modal loop, because activeModalWidget() is null when no modal window is open.
    const auto enter = [](Person&, const ModalSeen&) {
        QtPerson::KeyTo(QApplication::activeModalWidget()->windowHandle(), Pressed(ui::Key::Enter));
    };
    // Esc gives the declining result of each pair. Enter depends on the pair: it accepts on
    // OK/Cancel but gives No on Yes/No, so a hasty Enter deletes nothing.
    const struct {
        const char* what;
        Buttons buttons;
        Person::Answer answer;
        int result;
    } cases[] = {
        {"OK", Buttons::Ok, [](Person& p, const ModalSeen&) { p.ClickButton("OK"); }, kModalOk},
        {"Cancel", Buttons::OkCancel, [](Person& p, const ModalSeen&) { p.ClickButton("Cancel"); },
         kModalCancel},
        {"Esc on OK/Cancel", Buttons::OkCancel, [](Person& p, const ModalSeen&) { p.Escape(); },
         kModalCancel},
        {"Enter on OK/Cancel", Buttons::OkCancel, enter, kModalOk},
        {"Yes", Buttons::YesNo, [](Person& p, const ModalSeen&) { p.ClickButton("Yes"); },
         kModalYes},
        {"No", Buttons::YesNo, [](Person& p, const ModalSeen&) { p.ClickButton("No"); }, kModalNo},
        {"Esc on Yes/No", Buttons::YesNo, [](Person& p, const ModalSeen&) { p.Escape(); },
         kModalNo},
        {"Enter on Yes/No keeps what runs", Buttons::YesNo, enter, kModalNo},
    };
    auto main = Shown(kMain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Queued before the call, because MessageBox does not return until the box is closed, and
        // the answer that closes it runs from inside that call.
        who.Expect(c.answer);
        EXPECT_EQ(kit.RealPlatform().MessageBox(main.get(), "删除 O0001?", "ncferry", c.buttons),
                  c.result);
        ASSERT_FALSE(who.Seen().empty());
        // One person serves all the cases and Seen() keeps the earlier boxes too, so the box just
        // answered is the last one.
        EXPECT_EQ(who.Seen().back().text, "删除 O0001?");
        EXPECT_EQ(who.Seen().back().title, "ncferry");
        EXPECT_EQ(who.Seen().back().form, nullptr);
    }
    // An Esc that answered a question is the question's, not a stop.
    EXPECT_FALSE(kit.RealPlatform().EscapePressed());
}

TEST_F(QtBackendTest, TheInputBoxAndTheErrorBoxTakeTheirAnswers) {
    auto main = Shown(kMain);
    Platform& plat = kit.RealPlatform();
    // Goes in as the text first offered and comes out as the text entered. Accepting replaces the
    // whole of it, so nothing of the first value stays before or after the typed one; the
    // cancelled call further down must leave it as it was.
    std::string value = "新建";
    who.Expect([](Person& p, const ModalSeen& m) {
        EXPECT_EQ(m.title, "Create NC System Dir");
        p.TypeAndEnter("程序 PRG");
    });
    EXPECT_TRUE(plat.InputQuery(main.get(), "Create NC System Dir", "Name:", value));
    EXPECT_EQ(value, "程序 PRG");
    who.Expect([](Person& p, const ModalSeen&) { p.ClickButton("Cancel"); });
    EXPECT_FALSE(plat.InputQuery(main.get(), "Create NC System Dir", "Name:", value));
    EXPECT_EQ(value, "程序 PRG");
    who.Expect([](Person& p, const ModalSeen& m) {
        EXPECT_EQ(m.text, "'x' is not a valid integer value");
        // ModalSeen carries title, text and form but no icon, so the critical icon is checked on
        // the Qt widget itself.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        p.ClickButton("OK");
    });
    plat.ErrorBox(main.get(), "'x' is not a valid integer value");
}

TEST_F(QtBackendTest, TabWalksTheTablesOrderPastTheLabels) {
    auto form = Shown(kMain);
    auto& box = form->Get<ComboBox>("CB1");
    // Starts from CB1 and ends there again, so the walk is also checked to wrap round. Label1, the
    // last row of the table, must be passed over between Edit1 and CB1.
    const std::vector<std::string> order = {"Edit2", "Button1", "Edit1", "CB1"};
    box.SetFocus();
    Control* focused = &box;
    for (const std::string& name : order) {
        who.Key(*focused, Pressed(ui::Key::Tab));
        // Cleared before the search, so a Tab that leaves no control focused stops the test
        // instead of passing the previous control off as the new one.
        focused = nullptr;
        for (const auto& c : form->Controls()) {
            if (c->Focused()) focused = c.get();
        }
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->Name(), name);
    }
}

TEST_F(QtBackendTest, EscWhileHeldIsAStopWhileClicksAndKeysToTheMainFormAreDropped) {
    auto main = Shown(kMain);
    kit.SetMainForm(main.get());
    int clicks = 0;
    main->Get<Button>("Button1").OnClick = [&] { ++clicks; };
    auto& edit = main->Get<Edit>("Edit1");
    Platform& plat = kit.RealPlatform();
    {
        // The hold lasts to the end of this block. The click and the typed 5 inside it must have
        // no effect, and neither may count as a stop; Escape alone does.
        AdmissionHold hold(kit.Admission());
        who.Click(main->Get<Button>("Button1"));
        who.Type(edit, "5");
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(edit.Text(), "");
        EXPECT_FALSE(plat.EscapePressed());
        who.Escape();
        EXPECT_TRUE(plat.EscapePressed());
        // A tap counts once.
        EXPECT_FALSE(plat.EscapePressed());
    }
    who.Click(main->Get<Button>("Button1"));
    // One click, not two: the click made during the hold is not kept and delivered once the hold
    // ends.
    EXPECT_EQ(clicks, 1);
    // The toolkit belongs to the fixture and outlives this form, so it has to let go of the main
    // form before `main` is destroyed at the end of the test.
    kit.SetMainForm(nullptr);
}

TEST_F(QtBackendTest, AKeyHeldFromBeforeAQuestionAnswersNothing) {
    auto main = Shown(kMain);
    who.Expect([](Person& p, const ModalSeen&) {
        QWindow* box = QApplication::activeModalWidget()->windowHandle();
        // The window system's repeats of an Enter pressed before the box came.
        for (int i = 0; i < 3; ++i) {
            // An Enter on OK/Cancel would normally answer OK, as the message box test shows.
            // Marked as a repeat it must do nothing, and processEvents() after each one gives the
            // box the chance to close if it had wrongly taken it.
            QtPerson::KeyTo(box, KeyEvent{.key = ui::Key::Enter, .autoRepeat = true});
            QCoreApplication::processEvents();
        }
        EXPECT_NE(QApplication::activeModalWidget(), nullptr);
        // The box is closed with the other answer, so the result tells the two apart: kModalOk
        // would mean a repeat got through.
        p.ClickButton("Cancel");
    });
    EXPECT_EQ(kit.RealPlatform().MessageBox(main.get(), "Overwrite?", "ncferry",
                                            Platform::Buttons::OkCancel),
              kModalCancel);
}

TEST_F(QtBackendTest, TheSecondClickOfADoubleClickThatAnsweredAQuestionIsTakenByNoOne) {
    // The button fills the whole form, so wherever the box covers the form, the point under its OK
    // button is on this button.
    const ControlRow controls[] = {{.name = "Button1",
                                     .kind = ControlKind::Button,
                                     .bounds = {0, 0, 400, 300},
                                     .caption = "Under the question"}};
    const FormLayout layout{.name = "Form1",
                        .caption = "ncferry",
                        .bounds = {100, 100, 400, 300},
                        .controls = controls};
    auto main = Shown(layout);
    auto& under = main->Get<Button>("Button1");
    int clicks = 0;
    under.OnClick = [&] { ++clicks; };
    who.Expect([&](Person&, const ModalSeen&) {
        QAbstractButton* ok = nullptr;
        for (auto* b : QApplication::activeModalWidget()->findChildren<QAbstractButton*>()) {
            // Qt marks the shortcut letter in a button's text with an ampersand, so it is removed
            // before comparing.
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) ok = b;
        }
        ASSERT_NE(ok, nullptr);
        // Taken before the click, while the box still stands there; afterwards the same screen
        // point is turned into the coordinates of the button below.
        const QPoint global = ok->mapToGlobal(ok->rect().center());
        QtPerson::ClickWidget(ok, ok->rect().center());
        // The second click lands where the box was: on the main window's button.
        QWidget* below = WidgetOf(under);
        const QPoint at = below->mapFromGlobal(global);
        QtPerson::Mouse(below, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton, 80);
        // The buttons still held are none here, whereas the press names the left one: Qt reports
        // the state after the event, so a released button is no longer among them.
        QtPerson::Mouse(below, QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton, 30);
    });
    EXPECT_EQ(kit.RealPlatform().MessageBox(main.get(), "Sent.", "ncferry", Platform::Buttons::Ok),
              kModalOk);
    // Both halves of the second click went to the main window's button, yet its handler must not
    // have run. The later click shows that the button was not left deaf.
    EXPECT_EQ(clicks, 0);
    // A click of its own later goes through.
    who.Click(under);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ncferry::ui::qt::testing
