/*
 * Works out positions and lines in a memo's text, which the peer holds; without a peer the text
 * reads as empty and changes to it are dropped. Positions count UTF-16 units with each line break
 * as one, whichever way it is written, while the text itself is UTF-8, so byte offsets must not be
 * used as selection offsets.
 */
#include "ui/memo.h"

#include "ui/utf8.h"

namespace ncferry::ui {

namespace {

// Walks a text in memo units: calls `unit(byteOffset, unitOffset, isBreak)` at the start of
// each code point or line break; stops when it returns false.
template <typename F>
void Walk(std::string_view text, F&& unit) {
    // Bytes and units advance separately: "a\r\nb" reports the break at byte 1, unit 1, and "b" at
    // byte 3, unit 2.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (!unit(i, units, true)) return;
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            ++units;
            continue;
        }
        if (!unit(i, units, false)) return;
        const CodePoint cp = DecodeUtf8(text, i);
        i += cp.bytes;
        units += Utf16Units(cp.value);
    }
}

}  // namespace

std::size_t MemoUnits(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // Only the pair needs a case of its own; a lone CR or LF is decoded as an ordinary
        // character of one unit.
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            i += 2;
            ++units;
            continue;
        }
        const CodePoint cp = DecodeUtf8(utf8, i);
        i += cp.bytes;
        units += Utf16Units(cp.value);
    }
    return units;
}

Memo::Memo(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Memo) {}

std::string Memo::Text() const {
    return HasPeer() ? peer().Text() : std::string();
}

std::string Memo::TextCrLf() const {
    const std::string text = Text();
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Skips the LF of a pair, so that it does not become a second line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void Memo::SetText(const std::string& text) {
    if (HasPeer()) peer().SetText(text);
}

std::size_t Memo::Length() const {
    return HasPeer() ? peer().Length() : 0;
}

void Memo::AppendLine(const std::string& text) {
    if (HasPeer()) peer().AppendLine(text);
}

void Memo::AppendText(const std::string& text) {
    if (HasPeer()) peer().AppendText(text);
}

void Memo::InsertAtCaret(const std::string& text) {
    if (HasPeer()) peer().InsertAtCaret(text);
}

std::size_t Memo::SelStart() const {
    return HasPeer() ? peer().SelStart() : 0;
}

std::size_t Memo::SelLength() const {
    return HasPeer() ? peer().SelLength() : 0;
}

void Memo::SetSelection(std::size_t start, std::size_t length) {
    if (HasPeer()) peer().SetSelection(start, length);
}

void Memo::SetReadOnly(bool readOnly) {
    // Kept here too, so the setting is remembered even while there is no peer.
    readOnly_ = readOnly;
    if (HasPeer()) peer().SetReadOnly(readOnly);
}

void Memo::SetUndoEnabled(bool enabled) {
    if (HasPeer()) peer().SetUndoEnabled(enabled);
}

void Memo::ScrollToCaret() {
    if (HasPeer()) peer().ScrollToCaret();
}

std::int64_t Memo::CaretLine() const {
    const std::string text = Text();
    const std::size_t caret = SelStart();
    std::int64_t line = 1;
    Walk(text, [&](std::size_t, std::size_t units, bool isBreak) {
        if (units >= caret) return false;
        if (isBreak) ++line;
        return true;
    });
    return line;
}

void Memo::SelectLine(std::int64_t line) {
    const std::string text = Text();
    if (line < 1) line = 1;
    // The start of the line asked for, or of the last line when the text has fewer.
    std::int64_t current = 1;
    std::size_t start = 0;
    std::size_t end = MemoUnits(text);
    bool found = false;
    Walk(text, [&](std::size_t, std::size_t units, bool isBreak) {
        if (!isBreak) return true;
        if (current == line) {
            end = units;
            found = true;
            return false;
        }
        ++current;
        start = units + 1;
        return true;
    });
    if (!found) end = MemoUnits(text);
    SetSelection(start, end - start);
    // Comes after the selection, as setting it is what moves the caret to the line.
    ScrollToCaret();
}

int Memo::LineAt(Point at) const {
    return HasPeer() ? peer().LineAt(at) : -1;
}

void Memo::TextChanged() {
    if (OnChange) OnChange();
}

void Memo::CaretMoved() {
    if (OnCaretMove) OnCaretMove();
}

void Memo::PersonMarginDoubleClicked() {
    if (OnMarginDblClick) OnMarginDblClick();
}

}  // namespace ncferry::ui
