// The memo on a QPlainTextEdit. The document counts positions in UTF-16 code units with one
// unit for each block break, which are the layer's memo units; a line separator inside a
// block is one unit too and reads as a line break.
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "ui/memo.h"
#include "ui/qt/peers.h"

namespace ncferry::ui::qt {

namespace {

// A double-click left of the text.
class MarginClicks final : public QObject {
  public:
    MarginClicks(QPlainTextEdit* edit, Memo& memo) : QObject(edit), edit_(edit), memo_(memo) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const double margin =
                edit_->document()->documentMargin() + edit_->contentsMargins().left();
            if (mouse->position().x() <= margin + 2) {
                memo_.PersonMarginDoubleClicked();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPlainTextEdit* edit_;
    Memo& memo_;
};

class MemoPeerQt final : public ControlPeerOf<MemoPeer> {
  public:
    MemoPeerQt(Memo& memo, QPlainTextEdit* edit) : ControlPeerOf(memo, edit), edit_(edit) {
        // An NC program's lines are never wrapped; both bars are always there.
        edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit_->viewport()->installEventFilter(new MarginClicks(edit_, memo));
        QObject::connect(edit_, &QPlainTextEdit::textChanged, [&memo] { memo.TextChanged(); });
        QObject::connect(edit_, &QPlainTextEdit::cursorPositionChanged,
                         [&memo] { memo.CaretMoved(); });
    }

    std::string Text() const override {
        // The raw text: the plain-text view would turn no-break spaces into blanks.
        QString text = edit_->document()->toRawText();
        text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
        text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
        return ToStdString(text);
    }
    void SetText(const std::string& text) override { edit_->setPlainText(ToQString(text)); }
    std::size_t Length() const override {
        // The document counts one more: the end of its last block.
        return static_cast<std::size_t>(std::max(0, edit_->document()->characterCount() - 1));
    }
    void AppendLine(const std::string& text) override { edit_->appendPlainText(ToQString(text)); }
    void AppendText(const std::string& text) override {
        QTextCursor end(edit_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(ToQString(text));
    }
    void InsertAtCaret(const std::string& text) override {
        edit_->insertPlainText(ToQString(text));
    }
    std::size_t SelStart() const override {
        return static_cast<std::size_t>(edit_->textCursor().selectionStart());
    }
    std::size_t SelLength() const override {
        const QTextCursor c = edit_->textCursor();
        return static_cast<std::size_t>(c.selectionEnd() - c.selectionStart());
    }
    void SetSelection(std::size_t start, std::size_t length) override {
        const std::size_t end = Length();
        const std::size_t from = std::min(start, end);
        const std::size_t to = std::min(end, from + std::min(length, end - from));
        QTextCursor c = edit_->textCursor();
        c.setPosition(static_cast<int>(from));
        c.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
        edit_->setTextCursor(c);
    }
    void SetReadOnly(bool readOnly) override { edit_->setReadOnly(readOnly); }
    void SetUndoEnabled(bool enabled) override { edit_->setUndoRedoEnabled(enabled); }
    void ScrollToCaret() override { edit_->ensureCursorVisible(); }
    int LineAt(Point at) const override {
        const QPoint inViewport =
            QPointF(at.x, at.y).toPoint() - edit_->viewport()->mapTo(edit_, QPoint(0, 0));
        if (!edit_->viewport()->rect().contains(inViewport)) return -1;
        return edit_->cursorForPosition(inViewport).blockNumber() + 1;
    }

  private:
    QPlainTextEdit* edit_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeMemoPeer(Control& control) {
    return MakePeer<MemoPeerQt, Memo, QPlainTextEdit>(control);
}

}  // namespace ncferry::ui::qt
