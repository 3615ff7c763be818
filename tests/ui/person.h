// A person at the screen, for tests that run on every backend: clicks, double clicks, the
// context menu, typing, choosing from a combo box's list, keys, the close box, and the
// answers to the modal windows the program opens. On Qt (and Win32) these are real input
// events given to the native windows; on the in-memory backend they are given to the
// controls through the same input admission. Nothing here calls a handler directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/utf8.h"

namespace ncferry::ui::testing {

// One modal window the program opened, as the person sees it.
struct ModalSeen {
    std::string title;  // the window's caption
    std::string text;   // a message box's text; empty for other windows
    // A form of ours shown modally (a dialog of the layer), else null (a message box, an
    // input box, a file dialog of the backend).
    Form* form = nullptr;
};

class Person {
  public:
    virtual ~Person() = default;

    // Mouse: at the centre of the control unless `at` (in the control's area) is given.
    virtual void Click(Control& control) = 0;
    virtual void ClickAt(Control& control, Point at) = 0;
    virtual void DoubleClickAt(Control& control, Point at) = 0;
    virtual void RightClickAt(Control& control, Point at) = 0;
    // A row of a list view: its rectangle's middle.
    void ClickRow(ListView& list, int row) { ClickAt(list, Middle(list.RowRect(row))); }
    void DoubleClickRow(ListView& list, int row) { DoubleClickAt(list, Middle(list.RowRect(row))); }
    void RightClickRow(ListView& list, int row) { RightClickAt(list, Middle(list.RowRect(row))); }
    // The item of the popup menu open now with this caption.
    virtual void ChooseMenuItem(const std::string& caption) = 0;
    // Keys to the control with the focus after a click on `control`: text typed key by key.
    virtual void Type(Control& control, const std::string& text) = 0;
    virtual void Key(Control& control, const KeyEvent& key) = 0;
    // A key to the window that has the keyboard: the open popup, else the modal window open
    // now (its focused button or field), else the active window's focused control.
    virtual void PressKey(const KeyEvent& key) = 0;
    // A click on a row's value in a value list: the cell that typing then edits.
    virtual void ClickValue(ValueList& list, int row) = 0;
    // Chooses an item from a combo box's list, as a mouse selection does.
    virtual void ChooseItem(ComboBox& box, int index) = 0;
    // The close box of a form's frame.
    virtual void CloseBox(Form& form) = 0;
    // Escape to the window that has the keyboard.
    virtual void Escape() = 0;
    // Wheel notches at a point of the control.
    virtual void Wheel(Control& control, Point at, double steps) = 0;
    // Drag with the left button from one point of a control to another.
    virtual void Drag(Control& control, Point from, Point to) = 0;

    // Modal windows: `answer` runs for each modal window, in order, from inside the modal loop
    // that shows it, once it shows and takes input. A window no answer is left for fails the
    // test and is closed as Esc would close it.
    using Answer = std::function<void(Person& person, const ModalSeen& modal)>;
    virtual void Expect(Answer answer) = 0;
    // Clicks the button with this caption in the modal window open now ("OK", "Cancel",
    // "Yes", "No"), or types into its one-line edit and presses Enter.
    virtual void ClickButton(const std::string& caption) = 0;
    virtual void TypeAndEnter(const std::string& text) = 0;
    // A file dialog answered with a path typed into its name field and Enter.
    virtual void ChooseFile(const std::string& path) = 0;
    // The modal windows seen so far, and whether every answer was taken.
    virtual const std::vector<ModalSeen>& Seen() const = 0;
    virtual bool AllAnswered() const = 0;

    // Lets the program work until `done` holds; false when `ms` passed first.
    virtual bool PumpUntil(const std::function<bool()>& done, int ms = 30000) = 0;

    // Keys by name: Enter, Space, Tab, Backspace, End...; Ctrl with a letter ("a").
    static KeyEvent Named(ui::Key key) {
        KeyEvent e;
        e.key = key;
        e.text = key == ui::Key::Enter   ? "\r"
                 : key == ui::Key::Space ? " "
                 : key == ui::Key::Tab   ? "\t"
                                         : "";
        return e;
    }
    static KeyEvent Ctrl(const std::string& letter) {
        KeyEvent e;
        e.key = ui::Key::Other;
        e.text = letter;
        e.ctrl = true;
        return e;
    }
    // A whole text in one key event, as a paste or an input method delivers it.
    static KeyEvent Pasted(const std::string& text) {
        KeyEvent e;
        e.key = ui::Key::Other;
        e.text = text;
        return e;
    }

    static Point Middle(const Rect& r) { return {r.left + r.width / 2.0, r.top + r.height / 2.0}; }

    // The keys that type a text, one a code point; a line break is Enter, " " Space, "\t" Tab.
    static std::vector<KeyEvent> KeysOf(const std::string& text) {
        std::vector<KeyEvent> keys;
        for (std::size_t i = 0; i < text.size();) {
            const CodePoint cp = DecodeUtf8(text, i);
            KeyEvent key;
            key.text = text.substr(i, cp.bytes);
            key.key = key.text == "\n" || key.text == "\r" ? Key::Enter
                      : key.text == " "                    ? Key::Space
                      : key.text == "\t"                   ? Key::Tab
                                                           : Key::Other;
            keys.push_back(key);
            i += cp.bytes;
        }
        return keys;
    }
};

}  // namespace ncferry::ui::testing
