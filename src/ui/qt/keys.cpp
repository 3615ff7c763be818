/*
 * Translates key events in both directions through one table, kNamed, which pairs the layer's
 * named keys with Qt's codes and the text they type. A key outside the table travels as Key::Other
 * with its text. The two directions are not exact inverses: the keypad's Enter comes back as
 * Return, and auto-repeat is not carried to Qt.
 */
#include "ui/qt/keys.h"

#include <QKeyEvent>
#include <array>
#include <utility>

#include "ui/qt/qt_text.h"

namespace ncferry::ui::qt {

namespace {

struct Named {
    Key key;
    Qt::Key qt;
    const char* text;  // what the window system says the key types
};

constexpr std::array kNamed{
    Named{Key::Escape, Qt::Key_Escape, "\x1b"},
    Named{Key::Enter, Qt::Key_Return, "\r"},
    Named{Key::Space, Qt::Key_Space, " "},
    Named{Key::Tab, Qt::Key_Tab, "\t"},
    Named{Key::Backspace, Qt::Key_Backspace, "\b"},
    Named{Key::Delete, Qt::Key_Delete, "\x7f"},
    Named{Key::Left, Qt::Key_Left, ""},
    Named{Key::Right, Qt::Key_Right, ""},
    Named{Key::Up, Qt::Key_Up, ""},
    Named{Key::Down, Qt::Key_Down, ""},
    Named{Key::Home, Qt::Key_Home, ""},
    Named{Key::End, Qt::Key_End, ""},
    Named{Key::PageUp, Qt::Key_PageUp, ""},
    Named{Key::PageDown, Qt::Key_PageDown, ""},
    Named{Key::F1, Qt::Key_F1, ""},
};

}  // namespace

KeyEvent FromQtKey(const QKeyEvent& event) {
    KeyEvent key;
    key.key = Key::Other;
    const int code = event.key();
    // Qt has separate codes for the keypad's Enter and the main Return; the table holds only
    // Return.
    if (code == Qt::Key_Enter) {
        key.key = Key::Enter;
    } else if (code == Qt::Key_Backtab) {
        key.key = Key::Tab;
    } else {
        for (const Named& n : kNamed) {
            if (n.qt == code) key.key = n.key;
        }
    }
    key.text = ToStdString(event.text());
    const Qt::KeyboardModifiers mods = event.modifiers();
    key.ctrl = mods.testFlag(Qt::ControlModifier);
    // Qt reports Shift+Tab as a key of its own, so Shift is set here even if the modifiers lack
    // it; ToQtKey turns the pair back into Backtab.
    key.shift = mods.testFlag(Qt::ShiftModifier) || code == Qt::Key_Backtab;
    key.alt = mods.testFlag(Qt::AltModifier);
    key.autoRepeat = event.isAutoRepeat();
    return key;
}

QtKey ToQtKey(const KeyEvent& key) {
    QtKey out;
    if (key.ctrl) out.modifiers |= Qt::ControlModifier;
    if (key.shift) out.modifiers |= Qt::ShiftModifier;
    if (key.alt) out.modifiers |= Qt::AltModifier;
    for (const Named& n : kNamed) {
        if (n.key != key.key) continue;
        out.key = n.qt;
        // What the window system says these keys type, whatever text came with them.
        out.text = QString::fromLatin1(n.text);
        if (key.key == Key::Tab && key.shift) out.key = Qt::Key_Backtab;
        return out;
    }
    out.text = ToQString(key.text);
    // A text key is known by its character's upper case where Qt names one (letters, digits,
    // Latin-1), else by its text alone.
    const QString upper = out.text.toUpper();
    // Qt's codes in this range equal the character codes: "a" becomes "A", 0x41, which is
    // Qt::Key_A. Empty text, or an upper case of several characters such as "SS" for "ß", has no
    // single code.
    if (upper.size() == 1 && upper.front().unicode() >= 0x20 && upper.front().unicode() <= 0xff) {
        out.key = upper.front().unicode();
    } else {
        out.key = Qt::Key_unknown;
    }
    return out;
}

}  // namespace ncferry::ui::qt
