// A multi-line text: an NC program's text, a run's echo. Its text is UTF-8 with "\n" between
// lines; its positions count UTF-16 code units with one unit a line break, on every backend,
// so that a limit in characters means the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/control.h"

namespace ncferry::ui {

// Units of a UTF-8 text as the memo counts them: UTF-16 code units, "\r\n", "\r" and "\n"
// one each. Bytes that are no UTF-8 count as one unit each (they show as U+FFFD).
std::size_t MemoUnits(std::string_view utf8);

class MemoPeer : public ControlPeer {
  public:
    // Every position and length below in memo units.
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::size_t Length() const = 0;
    // A new line with this text after the last one (the first line when empty).
    virtual void AppendLine(const std::string& text) = 0;
    // Text at the end, going on the last line.
    virtual void AppendText(const std::string& text) = 0;
    // Text at the caret, in place of the selection; the caret after it.
    virtual void InsertAtCaret(const std::string& text) = 0;
    virtual std::size_t SelStart() const = 0;
    virtual std::size_t SelLength() const = 0;
    virtual void SetSelection(std::size_t start, std::size_t length) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // Undo steps kept or not: a file's text of many megabytes would be held twice.
    virtual void SetUndoEnabled(bool enabled) = 0;
    virtual void ScrollToCaret() = 0;
    // The line (from 1) a point of the control shows, or -1.
    virtual int LineAt(Point at) const = 0;
};

class Memo final : public Control {
  public:
    Memo(Form& form, std::string name);

    std::string Text() const;
    // The text as a file holds it: lines separated by CR LF.
    std::string TextCrLf() const;
    void SetText(const std::string& text);
    void Clear() { SetText({}); }
    std::size_t Length() const;
    void AppendLine(const std::string& text);
    void AppendText(const std::string& text);
    void InsertAtCaret(const std::string& text);
    std::size_t SelStart() const;
    std::size_t SelLength() const;
    void SetSelection(std::size_t start, std::size_t length);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    void SetUndoEnabled(bool enabled);
    void ScrollToCaret();

    // Lines counted from 1, as an NC program's lines are. The caret's line, and a line
    // selected whole (the caret at its start, shown).
    std::int64_t CaretLine() const;
    void SelectLine(std::int64_t line);
    int LineAt(Point at) const;

    std::function<void()> OnChange;       // the text changed, from code or by a person
    std::function<void()> OnCaretMove;    // the caret moved
    std::function<void()> OnMarginDblClick;  // a double click in the left margin

    // From the backend.
    void TextChanged();
    void CaretMoved();
    void PersonMarginDoubleClicked();

  private:
    MemoPeer& peer() const { return static_cast<MemoPeer&>(Peer()); }

    bool readOnly_ = false;
};

}  // namespace ncferry::ui
