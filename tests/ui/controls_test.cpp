// The controls' rules on a backend: which changes run a handler, what a person's input does,
// what a control keeps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/contract.h"

namespace ncferry::ui::contract {
namespace {

// The two radio buttons sit on the same form and act as one group: checking one clears the other.
const ControlRow kControls[] = {
    {.name = "Edit1", .kind = ControlKind::Edit, .bounds = {8, 8, 120, 21}},
    {.name = "ComboBox1", .kind = ControlKind::ComboBox, .bounds = {8, 40, 120, 21}},
    {.name = "RadioButton1", .kind = ControlKind::RadioButton, .bounds = {8, 72, 80, 17},
     .caption = "Serial"},
    {.name = "RadioButton2", .kind = ControlKind::RadioButton, .bounds = {96, 72, 80, 17},
     .caption = "UDP"},
    {.name = "Button1", .kind = ControlKind::Button, .bounds = {8, 100, 75, 25},
     .caption = "Send"},
    {.name = "Label1", .kind = ControlKind::Label, .bounds = {8, 130, 40, 13},
     .caption = "Port"},
    {.name = "ProgressBar1", .kind = ControlKind::ProgressBar, .bounds = {8, 150, 200, 16}},
    {.name = "StatusBar1", .kind = ControlKind::StatusBar, .bounds = {0, 280, 400, 20}},
};
const FormLayout kForm{.name = "Form1", .caption = "Controls", .bounds = {100, 100, 400, 300},
                     .controls = kControls};

// Text and item index follow each other: a text found in the list selects its item, any other text
// gives -1, and an index outside the list clears the text. Only the person's input runs OnChange.
TEST_P(ControlContract, ComboBoxChangesComeFromAPersonOnly) {
    struct Case {
        const char* what;
        std::function<void(ComboBox&, testing::Person&)> act;
        int changes;
        std::string text;
        int itemIndex;
    };
    // Typing COM3 passes through C, CO, COM and COM3, which makes four changes. Only the last of
    // them matches an item, at index 2.
    const Case cases[] = {
        {"text from code", [](ComboBox& b, testing::Person&) { b.SetText("COM2"); }, 0, "COM2", 1},
        {"typed text from code", [](ComboBox& b, testing::Person&) { b.SetText("COM9"); }, 0,
         "COM9", -1},
        {"item from code", [](ComboBox& b, testing::Person&) { b.SetItemIndex(2); }, 0, "COM3",
         2},
        {"no item from code", [](ComboBox& b, testing::Person&) { b.SetItemIndex(-1); }, 0, "",
         -1},
        {"item past the list", [](ComboBox& b, testing::Person&) { b.SetItemIndex(7); }, 0, "",
         -1},
        {"new list keeps the text",
         [](ComboBox& b, testing::Person&) {
             b.SetText("COM2");
             // COM2 was item 1 of the old list and is item 0 of the new one, so the index must be
             // looked up again from the kept text.
             b.SetItems({"COM2", "COM4"});
         },
         0, "COM2", 0},
        {"a person's choice", [](ComboBox& b, testing::Person& p) { p.ChooseItem(b, 1); }, 1,
         "COM2", 1},
        {"a person's typing", [](ComboBox& b, testing::Person& p) { p.Type(b, "COM3"); }, 4,
         "COM3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kForm);
        auto& box = form->Get<ComboBox>("ComboBox1");
        // Filled before the handler is attached, so the count covers the act alone.
        box.SetItems({"COM1", "COM2", "COM3"});
        int changes = 0;
        box.OnChange = [&] { ++changes; };
        c.act(box, Who());
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(box.Text(), c.text);
        EXPECT_EQ(box.ItemIndex(), c.itemIndex);
    }
}

// Unlike the edit and the combo box, a radio button runs its handler for changes made by code too,
// but only on going from unchecked to checked. Being cleared, by code or by the other button, runs
// nothing.
TEST_P(ControlContract, RadioRunsOnceWhenItBecomesChecked) {
    struct Case {
        const char* what;
        // When false, the second button starts out checked instead, so each case begins with
        // exactly one of the pair set.
        bool firstChecked;  // before the act
        std::function<void(RadioButton& first, RadioButton& second, testing::Person&)> act;
        int firstClicks;
        int secondClicks;
        bool firstAfter;
    };
    const Case cases[] = {
        {"checked from code", false,
         [](RadioButton& a, RadioButton&, testing::Person&) { a.SetChecked(true); }, 1, 0, true},
        {"checked again from code", true,
         [](RadioButton& a, RadioButton&, testing::Person&) { a.SetChecked(true); }, 0, 0, true},
        {"unchecked from code", true,
         [](RadioButton& a, RadioButton&, testing::Person&) { a.SetChecked(false); }, 0, 0,
         false},
        {"the other checked from code", true,
         [](RadioButton&, RadioButton& b, testing::Person&) { b.SetChecked(true); }, 0, 1, false},
        {"a person's click", false,
         [](RadioButton& a, RadioButton&, testing::Person& p) { p.Click(a); }, 1, 0, true},
        {"a person's click on the checked one", true,
         [](RadioButton& a, RadioButton&, testing::Person& p) { p.Click(a); }, 0, 0, true},
        {"a person's click on the other", true,
         [](RadioButton&, RadioButton& b, testing::Person& p) { p.Click(b); }, 0, 1, false},
        {"a person's click on a disabled one", false,
         [](RadioButton& a, RadioButton&, testing::Person& p) {
             // The second button was checked before the act and stays so, as the refused click
             // must not disturb the group.
             a.SetEnabled(false);
             p.Click(a);
         },
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kForm);
        auto& first = form->Get<RadioButton>("RadioButton1");
        auto& second = form->Get<RadioButton>("RadioButton2");
        (c.firstChecked ? first : second).SetChecked(true);
        int firstClicks = 0;
        int secondClicks = 0;
        // The handlers come after the starting check, which would otherwise count as a click.
        first.OnClick = [&] { ++firstClicks; };
        second.OnClick = [&] { ++secondClicks; };
        c.act(first, second, Who());
        EXPECT_EQ(firstClicks, c.firstClicks);
        EXPECT_EQ(secondClicks, c.secondClicks);
        EXPECT_EQ(first.Checked(), c.firstAfter);
        // One of a group at most.
        EXPECT_FALSE(first.Checked() && second.Checked());
    }
}

// Each case starts with an empty edit on a new form. A person's change runs OnChange once per key
// that alters the text, and a key that is refused runs nothing.
TEST_P(ControlContract, EditChangesComeFromAPersonOnly) {
    struct Case {
        const char* what;
        std::function<void(Edit&, testing::Person&)> act;
        int changes;
        std::string text;
    };
    const Case cases[] = {
        {"text from code", [](Edit& e, testing::Person&) { e.SetText("192.168.0.5"); }, 0,
         "192.168.0.5"},
        {"a person's typing", [](Edit& e, testing::Person& p) { p.Type(e, "COM1"); }, 4, "COM1"},
        {"typing after select all",
         [](Edit& e, testing::Person& p) {
             e.SetText("old");
             // With the whole text selected, x replaces "old" in one change; without the selection
             // the result would hold both.
             e.SelectAll();
             p.Type(e, "x");
         },
         1, "x"},
        {"a person's backspace",
         [](Edit& e, testing::Person& p) {
             // Each of these characters takes three bytes in UTF-8, so Backspace must remove a
             // whole character: six bytes become three, not five.
             e.SetText("宋体");
             p.Key(e, KeyEvent{.key = Key::Backspace});
         },
         1, "宋"},
        {"typing into a read-only edit",
         [](Edit& e, testing::Person& p) {
             // Read-only stops the person but not the program: SetText put "fixed" there, and the
             // key adds nothing to it.
             e.SetText("fixed");
             e.SetReadOnly(true);
             p.Type(e, "x");
         },
         0, "fixed"},
        {"typing into a disabled edit",
         [](Edit& e, testing::Person& p) {
             e.SetEnabled(false);
             p.Type(e, "x");
         },
         0, ""},
        {"typing into a hidden edit",
         [](Edit& e, testing::Person& p) {
             e.Hide();
             p.Type(e, "x");
         },
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kForm);
        auto& edit = form->Get<Edit>("Edit1");
        int changes = 0;
        edit.OnChange = [&] { ++changes; };
        c.act(edit, Who());
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(edit.Text(), c.text);
    }
}

// Ctrl+A selects all of a one-line text: what is typed, or a Backspace, then takes its place.
TEST_P(ControlContract, TypingAfterCtrlATakesThePlaceOfTheText) {
    auto form = Shown(kForm);
    auto& edit = form->Get<Edit>("Edit1");
    auto& box = form->Get<ComboBox>("ComboBox1");
    box.SetItems({"COM1", "COM2"});
    // The casts give both elements the same pointer type, which the braced list needs, so one loop
    // body can drive the edit and the combo box.
    for (Control* control : {static_cast<Control*>(&edit), static_cast<Control*>(&box)}) {
        SCOPED_TRACE(control->Name());
        const auto text = [&] { return control == &edit ? edit.Text() : box.Text(); };
        if (control == &edit) {
            edit.SetText("old");
        } else {
            box.SetText("old");
        }
        Who().Key(*control, testing::Person::Ctrl("a"));
        // Selecting alone changes nothing; the text goes only when the next key arrives.
        EXPECT_EQ(text(), "old");
        Who().Type(*control, "COM");
        // Had the selection been lost, the typed letters would have joined "old" instead of
        // replacing it.
        EXPECT_EQ(text(), "COM");
        Who().Key(*control, testing::Person::Ctrl("a"));
        // With everything selected, one Backspace empties the control; without the selection it
        // would leave "CO".
        Who().Key(*control, testing::Person::Named(Key::Backspace));
        EXPECT_EQ(text(), "");
        // A whole text in one key event, as a paste gives it.
        Who().Key(*control, testing::Person::Pasted("COM12"));
        EXPECT_EQ(text(), "COM12");
    }
}

// A button takes a click only if it is enabled and both it and its form are shown. The last case
// hides the form and leaves the button's own settings alone.
TEST_P(ControlContract, ButtonClicksReachOnlyShownEnabledButtons) {
    struct Case {
        const char* what;
        std::function<void(Button&)> prepare;
        int clicks;
    };
    const Case cases[] = {
        {"shown and enabled", [](Button&) {}, 1},
        {"disabled", [](Button& b) { b.SetEnabled(false); }, 0},
        {"hidden", [](Button& b) { b.Hide(); }, 0},
        {"on a hidden form", [](Button& b) { b.Owner().Hide(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kForm);
        auto& button = form->Get<Button>("Button1");
        int clicks = 0;
        button.OnClick = [&] { ++clicks; };
        c.prepare(button);
        Who().Click(button);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// Caption changes mark the form for a layout that runs later from the loop, so several changes in
// one handler cost a single layout, which already sees the final width.
TEST_P(ControlContract, LabelFitsItsCaptionAndTheFormLaysOutOnceAfterTheHandler) {
    auto form = Shown(kForm);
    auto& label = form->Get<Label>("Label1");
    auto& button = form->Get<Button>("Button1");
    const int height = label.Bounds().height;
    int layouts = 0;
    int widthAtLayout = 0;
    form->OnLayout = [&] {
        ++layouts;
        widthAtLayout = label.Bounds().width;
    };
    // Showing the form may have left a layout pending. It is run off first and the counter reset,
    // so that only layouts caused by the click are counted.
    Settle();
    layouts = 0;
    button.OnClick = [&] {
        // Two changes in a row check that layouts are merged: one per change would give 2 below.
        label.SetCaption("Port of the NC");
        label.SetCaption("Port of the NC, longer still");
        EXPECT_EQ(layouts, 0);  // not inside the handler
    };
    Who().Click(button);
    Settle();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(label.Bounds().width, label.PreferredSize().width);
    // The label had its final width before OnLayout ran, so a handler may place other controls by
    // it.
    EXPECT_EQ(widthAtLayout, label.Bounds().width);
    EXPECT_EQ(label.Bounds().height, height);
    EXPECT_GT(label.Bounds().width, 0);

    // Without auto size the label keeps its width.
    label.SetAutoSize(false);
    // Read after auto size is switched off, so the much shorter caption "P" would show any
    // shrinking.
    const int width = label.Bounds().width;
    label.SetCaption("P");
    EXPECT_EQ(label.Bounds().width, width);
}

// The alarm belongs to one panel: it sets that panel's text and colour, and is cleared by the next
// SetPanelText on the same panel.
TEST_P(ControlContract, StatusBarAlarmLastsUntilThePanelsNextPlainText) {
    auto form = Shown(kForm);
    auto& bar = form->Get<StatusBar>("StatusBar1");
    bar.SetPanels({120, 120, 160});
    std::vector<int> changed;
    bar.OnPanelChanged = [&](int panel) { changed.push_back(panel); };

    bar.SetPanelAlarm(1, "Timeout");
    EXPECT_TRUE(bar.PanelAlarmed(1));
    EXPECT_EQ(bar.PanelTextColor(1), kAlarmRed);
    bar.SetPanelText(0, "COM1");  // another panel's text leaves the alarm
    EXPECT_TRUE(bar.PanelAlarmed(1));
    bar.SetPanelText(1, "Ready");
    EXPECT_FALSE(bar.PanelAlarmed(1));
    EXPECT_EQ(bar.PanelTextColor(1), kNoColor);
    EXPECT_EQ(bar.PanelText(1), "Ready");

    // Three panels have indexes 0 to 2, so 3 and -1 are both outside; such calls are ignored and
    // read back as empty.
    bar.SetPanelText(3, "past the last");
    bar.SetPanelAlarm(-1, "before the first");
    EXPECT_EQ(bar.PanelText(3), "");
    // One entry for each accepted change, in order: alarm on 1, text on 0, text on 1. The two
    // calls outside the range left no entry.
    EXPECT_EQ(changed, (std::vector<int>{1, 0, 1}));

    bar.SetPanelToolTip(2, "192.168.0.5:502");
    bar.SetPanelToolTip(5, "ignored");
    EXPECT_EQ(bar.PanelToolTip(2), "192.168.0.5:502");
    EXPECT_EQ(bar.PanelToolTip(5), "");
}

// The position is kept between minimum and maximum however it is moved, and also when the range
// itself changes.
TEST_P(ControlContract, ProgressNeverPassesItsRange) {
    struct Case {
        const char* what;
        std::int64_t minimum, maximum;
        int step;
        std::function<void(ProgressBar&)> act;
        std::int64_t position;
    };
    // Four steps of 30 would reach 120 and stop at 100. In the huge case the product of step and
    // count does not fit in 64 bits, so it has to stop at the maximum and not wrap round.
    const Case cases[] = {
        {"steps to the end", 0, 100, 10, [](ProgressBar& p) { p.StepIt(10); }, 100},
        {"a step past the end", 0, 100, 30, [](ProgressBar& p) { p.StepIt(4); }, 100},
        {"one step at a time", 0, 100, 30,
         [](ProgressBar& p) {
             // Goes through 30, 60, 90 and 100, and the fifth step stays at 100.
             for (int i = 0; i < 5; ++i) p.StepIt();
         },
         100},
        {"a huge file's blocks", 0, INT64_MAX, 1000, [](ProgressBar& p) { p.StepIt(INT64_MAX); },
         INT64_MAX},
        {"a position past the end", 0, 50, 1, [](ProgressBar& p) { p.SetPosition(51); }, 50},
        {"a position before the start", 10, 50, 1, [](ProgressBar& p) { p.SetPosition(-5); },
         10},
        {"an empty range", 0, 0, 1, [](ProgressBar& p) { p.StepIt(3); }, 0},
        {"a range narrowed under the position", 0, 100, 1,
         [](ProgressBar& p) {
             p.SetPosition(90);
             // The position 90 lies outside the new range and is pulled back to 40 at once,
             // without a further step.
             p.SetRange(0, 40);
         },
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Shown(kForm);
        auto& bar = form->Get<ProgressBar>("ProgressBar1");
        bar.SetRange(c.minimum, c.maximum);
        bar.SetStep(c.step);
        c.act(bar);
        EXPECT_EQ(bar.Position(), c.position);
        EXPECT_LE(bar.Position(), bar.Max());
    }
}

const ControlRow kTableControls[] = {
    {.name = "ValueList1", .kind = ControlKind::ValueList, .bounds = {8, 8, 360, 160}},
};
const FormLayout kTable{.name = "Form3",
                      .caption = "Table",
                      .bounds = {100, 100, 380, 180},
                      .controls = kTableControls};

// A person picks a value's cell and types: the keys take the value's place, a key the rule
// refuses is left out, and the value goes in once the edit is committed; the keys stay as
// they were.
TEST_P(ControlContract, ValuesTypedIntoTheirCellKeepToTheRule) {
    auto form = Shown(kTable);
    auto& list = form->Get<ValueList>("ValueList1");
    list.SetRows({{"1", "192.168.0.1"}, {"3", "10.0.0.3"}});
    // The rule looks at the whole value and not at the single key. Both starting values are longer
    // than four characters but were set before it was in place.
    list.Accepts = [](const std::string& value) { return value.size() <= 4; };

    Who().ClickValue(list, 1);
    Who().Type(list, "COM12");
    list.CommitPendingEdit();
    EXPECT_EQ(list.Rows(), (std::vector<ValueRow>{{"1", "192.168.0.1"}, {"3", "COM1"}}));

    // The second edit is on the other row, so the final comparison also shows that the value
    // committed first is kept.
    Who().ClickValue(list, 0);
    Who().Type(list, "x");
    // Typed, not yet in: the rows are what the table holds.
    EXPECT_EQ(list.Rows()[0].value, "192.168.0.1");
    list.CommitPendingEdit();
    EXPECT_EQ(list.Rows(), (std::vector<ValueRow>{{"1", "x"}, {"3", "COM1"}}));
}

}  // namespace
}  // namespace ncferry::ui::contract
