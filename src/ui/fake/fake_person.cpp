/*
 * Plays a person's mouse and keyboard against the fake toolkit, so that a test drives controls
 * through the same calls real input would make. Input is first checked against the topmost modal
 * window and the toolkit's admission, and what is refused is dropped without a report. A click
 * then moves the focus and calls the control's own handler, while a key is offered to the owning
 * form before Deliver writes it into the control's peer. Modal windows are answered by functions
 * queued with Expect, which use the same methods to press buttons, type or choose a file.
 * PumpUntil runs the toolkit's loop until a condition holds or its time is up.
 */
#include "ui/fake/fake_person.h"

#include <algorithm>

#include "ui/fake/fake_peers.h"
#include "ui/utf8.h"

namespace ncferry::ui::fake {

namespace {

// The point is in the control's own coordinates, so its position on the form is not added: a
// control 100 by 20 at 300,40 gives 50,10.
Point CentreOf(const Control& control) {
    return {control.Bounds().width / 2.0, control.Bounds().height / 2.0};
}

MouseEvent Mouse(Point at, MouseButton button) {
    MouseEvent e;
    e.at = at;
    e.button = button;
    return e;
}

// A press and its release at one point.
void Press(Canvas& canvas, Point at, MouseButton button) {
    canvas.MouseDown(Mouse(at, button));
    canvas.MouseUp(Mouse(at, button));
}

// A chord such as Ctrl+A carries the text "a" too, so having text is not enough: without the
// modifier tests the letter would be typed. Shift does not count as a chord.
bool Types(const KeyEvent& key) {
    return !key.text.empty() && !key.ctrl && !key.alt;
}

// A key into a one-line text (an edit's, an editable combo box's), as the toolkits take it:
// Backspace drops the last character or the selected whole, a typing key replaces a selected
// whole or goes on the end. False when the key changes nothing.
bool TypeIntoLine(std::string& text, bool& allSelected, const KeyEvent& key) {
    if (key.key == Key::Backspace) {
        if (allSelected) {
            text.clear();
        } else {
            DropLastCodePoint(text);
        }
    } else if (Types(key) && key.key != Key::Enter && key.key != Key::Tab) {
        // Enter and Tab are kept out by the condition above even when they carry text, so a
        // one-line text never takes in a break or a tab here.
        if (allSelected) text.clear();
        text += key.text;
    } else {
        return false;
    }
    // The selection lasts for one change only; left set, the next key would wipe what was just
    // typed.
    allSelected = false;
    return true;
}

}  // namespace

FakePerson::FakePerson(FakeToolkit& kit) : kit_(kit), platform_(kit.Modal()) {}

InputTarget FakePerson::TargetOf(const Form& form) const {
    // Modal is asked first, so a main form that is itself shown modally is judged as a modal
    // window.
    if (form.Modal()) return InputTarget::ModalWindow;
    if (&form == kit_.MainForm()) return InputTarget::MainWindow;
    return InputTarget::OtherForm;
}

bool FakePerson::Admitted(const Form& form, bool isEscape) const {
    // A modal window open takes all input: the other windows are blocked by the toolkit
    // before any filter sees the input.
    const FakeModal* top = platform_.Top();
    // Only the topmost modal counts: with one modal form opened over another, the lower one is
    // blocked too. A modal that is no form blocks every form, as its form pointer matches none of
    // them.
    if (top && top->form != &form) return false;
    return kit_.Admission().Admits(TargetOf(form), isEscape);
}

// A popup belongs to no form here, so it is classed by whether a modal window is open at the
// moment of asking.
bool FakePerson::PopupAdmitted() const {
    return kit_.Admission().Admits(platform_.Top() ? InputTarget::PopupOfModal : InputTarget::Popup,
                                   false);
}

// The gate for mouse input, and for typed text as a whole. It asks as for input that is not Esc,
// and changes nothing itself.
bool FakePerson::Reaches(Control& control) const {
    return Admitted(control.Owner(), false) && control.Owner().Visible() && control.Visible() &&
           control.Enabled();
}

void FakePerson::Focus(Control& control) {
    kit_.SetActive(&control.Owner());
    // The window is made active first, then the control takes the focus if it is a tab stop or a
    // canvas. A click on another kind of control still activates its window but does not ask for
    // the focus.
    if (control.TabStop() || control.Kind() == ControlKind::Canvas) control.SetFocus();
}

void FakePerson::Click(Control& control) {
    ClickAt(control, CentreOf(control));
}

// The point is relative to the control's top left corner. The focus moves before the handler is
// called, so a handler that asks for the focused control sees the state after the click.
void FakePerson::ClickAt(Control& control, Point at) {
    if (!Reaches(control)) return;
    Focus(control);
    switch (control.Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            static_cast<Button&>(control).PersonClicked();
            break;
        case ControlKind::RadioButton:
            static_cast<RadioButton&>(control).PersonClicked();
            break;
        case ControlKind::ListView: {
            auto& list = static_cast<ListView&>(control);
            const int row = list.RowAt(at);
            // A click on a row selects it alone, and one outside the rows clears the selection.
            // This comes before PersonClicked so that the handler reads the new selection.
            list.Select(row >= 0 ? std::vector<int>{row} : std::vector<int>{});
            list.PersonClicked();
            break;
        }
        case ControlKind::ListBox: {
            auto& box = static_cast<ListBox&>(control);
            // Rows are 16 high, so y = 40 gives 2.5, cut to row 2. A point past the last item
            // leaves the index as it was, yet the box is still told of the click.
            const int row = static_cast<int>(at.y / FakeListBoxPeer::kRowHeight);
            if (row >= 0 && row < static_cast<int>(box.Items().size())) box.SetItemIndex(row);
            box.PersonClicked();
            break;
        }
        case ControlKind::Canvas:
            Press(static_cast<Canvas&>(control), at, MouseButton::Left);
            break;
        default:
            break;
    }
}

void FakePerson::DoubleClickAt(Control& control, Point at) {
    if (!Reaches(control)) return;
    // The first press is a click of its own, as on every toolkit.
    ClickAt(control, at);
    // Asked again because the first click's handler may have hidden or disabled the control, or
    // opened a modal window over it; the second press must not get through then.
    if (!Reaches(control)) return;
    switch (control.Kind()) {
        case ControlKind::Button:
        case ControlKind::SpeedButton:
            // A button knows no double click, so the second press is one more plain click: two
            // PersonClicked calls in all. A list gets one click followed by one double click.
            static_cast<Button&>(control).PersonClicked();
            break;
        case ControlKind::ListView:
            static_cast<ListView&>(control).PersonDoubleClicked();
            break;
        case ControlKind::ListBox:
            static_cast<ListBox&>(control).PersonDoubleClicked();
            break;
        case ControlKind::Memo:
            // Only the strip left of x = 8 is the margin; a double click at x = 8 or beyond does
            // nothing more.
            if (at.x < FakeMemoPeer::kMarginWidth) {
                static_cast<Memo&>(control).PersonMarginDoubleClicked();
            }
            break;
        case ControlKind::Canvas:
            Press(static_cast<Canvas&>(control), at, MouseButton::Left);
            break;
        default:
            break;
    }
}

void FakePerson::RightClickAt(Control& control, Point at) {
    if (!Reaches(control)) return;
    Focus(control);
    if (control.Kind() == ControlKind::ListView) {
        auto& list = static_cast<ListView&>(control);
        // A right click on a row not selected selects it alone, as the explorer's lists do.
        const int row = list.RowAt(at);
        const std::vector<int> selected = list.Selected();
        // A click on a row already selected keeps the whole selection, so a menu can act on
        // several rows: with rows 1 and 3 selected, a click on 3 keeps both, and one on 2 leaves 2
        // alone. A click off the rows changes nothing.
        if (row >= 0 && std::find(selected.begin(), selected.end(), row) == selected.end()) {
            list.Select({row});
        }
        list.PersonContextMenu(at);
    } else if (control.Kind() == ControlKind::Canvas) {
        Press(static_cast<Canvas&>(control), at, MouseButton::Right);
    }
}

void FakePerson::ChooseMenuItem(const std::string& caption) {
    FakeMenuPeer* menu = kit_.OpenMenu();
    if (!menu || !PopupAdmitted()) return;
    const auto& items = menu->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first enabled item with the caption wins. If none fits, the menu stays open and
        // nothing is chosen.
        if (items[i]->separator || items[i]->caption != caption || !items[i]->enabled) continue;
        // The menu is closed before its handler runs, so that a menu opened by the handler is not
        // closed again here. The index passed on counts separators too, as it is the place in the
        // full item list.
        kit_.SetOpenMenu(nullptr);
        menu->Menu().PersonChose(static_cast<int>(i));
        return;
    }
}

void FakePerson::Type(Control& control, const std::string& text) {
    if (!Reaches(control)) return;
    Focus(control);
    for (const KeyEvent& key : KeysOf(text)) {
        // Admission is asked for each key, since handling an earlier one may have opened a modal
        // window. A refused key is dropped and the next one is tried.
        if (!Admitted(control.Owner(), false)) continue;
        // The form sees the key first; true means it took the key, and the control gets nothing.
        if (control.Owner().PersonKey(key)) continue;
        Deliver(control, key);
    }
}

void FakePerson::Key(Control& control, const KeyEvent& key) {
    const bool isEscape = key.key == Key::Escape;
    if (!Admitted(control.Owner(), isEscape)) return;
    // A hidden or disabled control does not stop the key here: it only misses the focus. The form
    // is still offered the key, and Deliver then holds it back from the control.
    if (control.Owner().Visible() && control.Visible() && control.Enabled()) Focus(control);
    if (control.Owner().PersonKey(key)) return;
    if (isEscape && !platform_.Top()) platform_.PressEscape();
    Deliver(control, key);
}

// Sends the key to whatever holds the keyboard: an open menu, then the topmost modal window, then
// the active form. Esc has an order of its own in Escape.
void FakePerson::PressKey(const KeyEvent& key) {
    if (key.key == Key::Escape) {
        Escape();
        return;
    }
    // An open menu's own keys are not modelled: it keeps them.
    if (kit_.OpenMenu()) return;
    if (FakeModal* top = platform_.Top()) {
        if (!kit_.Admission().Admits(InputTarget::ModalWindow, false)) return;
        if (top->kind == FakeModal::Kind::Form) {
            Control* focus = kit_.FocusedControl();
            // The focus may still be on a control of a window below the modal one; then the key
            // goes to the modal form alone, not to that control.
            if (focus && &focus->Owner() == top->form) {
                Key(*focus, key);
            } else {
                top->form->PersonKey(key);
            }
            return;
        }
        const std::vector<int> results = top->Results();
        if (!results.empty()) {
            const int n = static_cast<int>(results.size());
            if (key.key == Key::Tab) {
                // Shift+Tab adds n - 1 instead of taking 1 away, since % would give a negative
                // result in C++: with three buttons and the focus on 0, (0 + 2) % 3 is 2, the last
                // one.
                top->focus = (top->focus + (key.shift ? n - 1 : 1)) % n;
            } else if (key.key == Key::Enter || key.key == Key::Space) {
                platform_.End(*top, results[static_cast<std::size_t>(top->focus % n)]);
            }
            return;
        }
        // An input box or a file dialog: Enter takes what its field holds.
        if (key.key == Key::Enter) platform_.End(*top, kModalOk);
        return;
    }
    Form* form = kit_.ActiveForm();
    if (!form || !form->Visible()) return;
    Control* focus = kit_.FocusedControl();
    if (focus && &focus->Owner() == form) {
        Key(*focus, key);
    } else if (Admitted(*form, false)) {
        form->PersonKey(key);
    }
}

void FakePerson::ClickValue(ValueList& list, int row) {
    if (!Reaches(list)) return;
    Focus(list);
    auto& peer = PeerOf<FakeValueListPeer>(list);
    // A row out of range returns before the commit below, so an open edit stays open.
    if (row < 0 || row >= static_cast<int>(peer.rows.size())) return;
    // The open edit belongs to the row in `current`, so it is committed before `current` moves.
    // Picking the same row again keeps the editor open.
    if (peer.editing && peer.current != row) peer.CommitPendingEdit();
    peer.current = row;
}

void FakePerson::Deliver(Control& control, const KeyEvent& key) {
    // Checked here although the callers have checked already: the form's key handling may have
    // hidden or disabled the control in between.
    if (!control.Visible() || !control.Enabled()) return;
    const bool selectAll = key.ctrl && (key.text == "a" || key.text == "A");
    switch (control.Kind()) {
        case ControlKind::Edit: {
            auto& peer = PeerOf<FakeEditPeer>(control);
            // Stands before the read-only test, so a read-only edit can be selected too. No text
            // changes, so the control is not told of a change.
            if (selectAll) {
                peer.allSelected = true;
                return;
            }
            if (peer.readOnly || !TypeIntoLine(peer.text, peer.allSelected, key)) return;
            // Called once the peer holds the new text, so a handler that reads the edit finds it.
            static_cast<Edit&>(control).PersonChanged();
            break;
        }
        case ControlKind::ComboBox: {
            auto& peer = PeerOf<FakeComboBoxPeer>(control);
            if (!peer.editable) return;
            if (selectAll) {
                peer.allSelected = true;
                return;
            }
            if (!TypeIntoLine(peer.text, peer.allSelected, key)) return;
            static_cast<ComboBox&>(control).PersonChanged();
            break;
        }
        case ControlKind::Memo: {
            auto& peer = PeerOf<FakeMemoPeer>(control);
            if (key.key == Key::Backspace) {
                peer.PersonBackspace();
            } else if (key.key == Key::Enter) {
                peer.PersonInsert("\n");
            } else if (Types(key) && key.key != Key::Tab) {
                peer.PersonInsert(key.text);
            }
            break;
        }
        case ControlKind::Button:
            if (key.key == Key::Enter || key.key == Key::Space) {
                static_cast<Button&>(control).PersonClicked();
            }
            break;
        case ControlKind::RadioButton:
            // Space alone presses a radio button, while a button takes Enter as well.
            if (key.key == Key::Space) static_cast<RadioButton&>(control).PersonClicked();
            break;
        case ControlKind::ValueList:
            PeerOf<FakeValueListPeer>(control).PersonKey(key,
                                                         static_cast<ValueList&>(control).Accepts);
            break;
        default:
            break;
    }
}

void FakePerson::ChooseItem(ComboBox& box, int index) {
    // A click opens the list; the choice is made in its popup.
    if (!Reaches(box) || !PopupAdmitted()) return;
    Focus(box);
    if (index < 0 || index >= static_cast<int>(box.Items().size())) return;
    auto& peer = PeerOf<FakeComboBoxPeer>(box);
    // Written straight into the peer and then announced, as a person's choice must reach the box's
    // change handler. An index out of range leaves the text alone and announces nothing.
    peer.text = box.Items()[static_cast<std::size_t>(index)];
    peer.allSelected = false;
    box.PersonChanged();
}

void FakePerson::CloseBox(Form& form) {
    // The close box is the frame's: it asks no admission, but a window under a modal one is
    // blocked; the form's close sequence refuses the main window's close while held.
    const FakeModal* top = platform_.Top();
    if ((top && top->form != &form) || !form.Visible()) return;
    form.PersonClose();
}

void FakePerson::Escape() {
    // An open menu takes Esc and closes.
    if (kit_.OpenMenu()) {
        kit_.SetOpenMenu(nullptr);
        return;
    }
    if (FakeModal* top = platform_.Top()) {
        platform_.Escape(*top);
        return;
    }
    // The form's answer is not looked at: the platform gets the Esc below whether or not the form
    // took it, and also when no form is active.
    if (Form* form = kit_.ActiveForm())
        form->PersonKey(KeyEvent{Key::Escape, {}, false, false, false, false});
    platform_.PressEscape();
}

void FakePerson::Wheel(Control& control, Point at, double steps) {
    if (!Reaches(control)) return;
    // The wheel turns what lies under the pointer, so unlike a click it leaves the focus and the
    // active window alone.
    if (control.Kind() == ControlKind::Canvas) static_cast<Canvas&>(control).MouseWheel(at, steps);
}

void FakePerson::Drag(Control& control, Point from, Point to) {
    if (!Reaches(control) || control.Kind() != ControlKind::Canvas) return;
    Focus(control);
    auto& canvas = static_cast<Canvas&>(control);
    canvas.MouseDown(Mouse(from, MouseButton::Left));
    // Halfway, then there: a drag moves through the points between.
    const Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
    canvas.MouseMove(Mouse(middle, MouseButton::Left));
    canvas.MouseMove(Mouse(to, MouseButton::Left));
    canvas.MouseUp(Mouse(to, MouseButton::Left));
}

void FakePerson::Expect(Answer answer) {
    // The answer is kept for a modal window and run later with this object, so the FakePerson must
    // live as long as an answer may still be run.
    platform_.Answer([this, answer = std::move(answer)](FakeModal& modal) {
        testing::ModalSeen seen;
        seen.title = modal.caption;
        if (modal.kind == FakeModal::Kind::Message || modal.kind == FakeModal::Kind::Error) {
            seen.text = modal.text;
        }
        seen.form = modal.form;
        answer(*this, seen);
    });
}

void FakePerson::ClickButton(const std::string& caption) {
    FakeModal* top = platform_.Top();
    if (!top || !kit_.Admission().Admits(InputTarget::ModalWindow, false)) return;
    using B = Platform::Buttons;
    switch (top->kind) {
        case FakeModal::Kind::Message:
            // The caption is tested before `top` in each condition. As a caption fits one button
            // only, at most one End is made and `top` is not read again after it.
            if (caption == "OK" && top->buttons != B::YesNo) platform_.End(*top, kModalOk);
            if (caption == "Cancel" && top->buttons == B::OkCancel) {
                platform_.End(*top, kModalCancel);
            }
            if (caption == "Yes" && top->buttons == B::YesNo) platform_.End(*top, kModalYes);
            if (caption == "No" && top->buttons == B::YesNo) platform_.End(*top, kModalNo);
            break;
        case FakeModal::Kind::Error:
            if (caption == "OK") platform_.End(*top, kModalOk);
            break;
        case FakeModal::Kind::Open:
        case FakeModal::Kind::Save:
        case FakeModal::Kind::Input:
            if (caption == "Cancel") platform_.End(*top, kModalCancel);
            // All three captions mean acceptance, whichever of these kinds is open; the caption
            // need not fit the kind.
            if (caption == "OK" || caption == "Open" || caption == "Save") {
                platform_.End(*top, kModalOk);
            }
            break;
        case FakeModal::Kind::Form:
            for (const auto& control : top->form->Controls()) {
                auto* button = dynamic_cast<Button*>(control.get());
                if (button && button->Caption() == caption && button->Visible()) {
                    // Goes through Click, so a disabled button or refused input does nothing. The
                    // search stops here at once, because the handler may close the form and change
                    // the controls being walked.
                    Click(*button);
                    return;
                }
            }
            break;
    }
}

void FakePerson::TypeAndEnter(const std::string& text) {
    FakeModal* top = platform_.Top();
    if (!top || !kit_.Admission().Admits(InputTarget::ModalWindow, false)) return;
    if (top->kind != FakeModal::Kind::Form) {
        // Message and error boxes have no field to type into, so they stay open.
        if (top->kind == FakeModal::Kind::Message || top->kind == FakeModal::Kind::Error) return;
        // The value is stored before End, so that it is in place when the modal window finishes.
        top->value = text;
        platform_.End(*top, kModalOk);
        return;
    }
    for (const auto& control : top->form->Controls()) {
        auto* edit = dynamic_cast<Edit*>(control.get());
        if (!edit || !edit->Visible() || !edit->Enabled()) continue;
        // As an input box offers its text: selected, so typing takes its place.
        edit->SelectAll();
        // Text and Enter go through the same paths as typed keys, so the form's key handling and
        // the edit's change handler both run. Only the first visible, enabled edit is used.
        Type(*edit, text);
        Key(*edit, KeyEvent{Key::Enter, {}, false, false, false, false});
        return;
    }
}

void FakePerson::ChooseFile(const std::string& path) {
    FakeModal* top = platform_.Top();
    if (!top || (top->kind != FakeModal::Kind::Open && top->kind != FakeModal::Kind::Save)) return;
    if (!kit_.Admission().Admits(InputTarget::ModalWindow, false)) return;
    top->value = path;
    platform_.End(*top, kModalOk);
}

// The list is built anew on each call into one shared member, so a reference kept from an earlier
// call shows the newer contents, and its elements may have moved.
const std::vector<testing::ModalSeen>& FakePerson::Seen() const {
    seen_.clear();
    for (const FakeModal& modal : platform_.Shown()) {
        testing::ModalSeen seen;
        seen.title = modal.caption;
        if (modal.kind == FakeModal::Kind::Message || modal.kind == FakeModal::Kind::Error) {
            seen.text = modal.text;
        }
        seen.form = modal.form;
        seen_.push_back(seen);
    }
    return seen_;
}

bool FakePerson::AllAnswered() const {
    return platform_.PendingAnswers() == 0 && platform_.Unanswered() == 0;
}

bool FakePerson::PumpUntil(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Two clocks are kept: the real deadline limits waiting, while this end limits how far the
    // toolkit's own clock is moved.
    const std::int64_t end = kit_.Now() + ms;
    while (!done()) {
        if (kit_.RunOnce()) continue;
        if (const auto next = kit_.NextDue(); next && *next <= end) {
            // A due time is jumped to, not waited for: with the clock at 200 and ms = 1000, the
            // end is 1200, and something due at 500 moves the clock on by 300 at once. What is due
            // after 1200 is left alone.
            kit_.Advance(*next - kit_.Now());
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The condition is asked once more at the deadline, as another thread may have made it
        // true since the loop's last test.
        if (left.count() <= 0) return done();
        // In slices: another thread may make `done` hold without a wake.
        kit_.WaitForWake(std::min(left, std::chrono::milliseconds(5)));
    }
    return true;
}

}  // namespace ncferry::ui::fake
