// What the browse, transfer and search operations show while they run: ProgressBar1 with a
// step, the paints paced between blocks, and a file's text growing in Memo1.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <cstdint>
#include <string>
#include <string_view>

namespace ncferry::app {

// A maximum, a step and one step per block, as the operations drive the bar. Qt's bar has no
// step of its own, so the bar carries it. A range of 0..0 would be Qt's busy indicator: an
// empty transfer gets a bar of one unit, which fills all the same.
void StartProgress(QProgressBar* bar, std::int64_t maximum, int step);
// Never past the maximum: Qt ignores a value out of range.
void StepProgress(QProgressBar* bar);
// `count` steps at once, where they were batched.
void StepProgress(QProgressBar* bar, std::int64_t count);
void FillProgress(QProgressBar* bar);

// Paces what a transfer paints. ProgressBar1 takes every step, but it and the rest that
// changed are painted only when the last paint is older than a tenth of a second: a
// transfer of many small blocks would otherwise spend its time painting.
class PaintPacer {
  public:
    explicit PaintPacer(QProgressBar* bar);
    ~PaintPacer();
    PaintPacer(const PaintPacer&) = delete;
    PaintPacer& operator=(const PaintPacer&) = delete;

    // True when a paint is due; the bar is painted then, the caller paints what else changed.
    bool Due();

  private:
    QProgressBar* bar_;
    QElapsedTimer last_;
};

// Appends the text of an NC file to a memo as it arrives, at its end, never going over the
// text already there. A block is text up to its first zero byte. A two-byte character or a
// CR LF that a block boundary cuts in two is held back until the next block completes it.
//
// The text that arrived between two paints goes in together, before the paint: the memo's
// document does per insertion the work it would do for a page of text, keeps a record of
// each, and repaints after each; for a file of many small blocks that costs more time and
// memory than the text.
class MemoAppender {
  public:
    // Empties the memo. It takes no typing while the text arrives, and keeps no undo steps of
    // it: they would hold a second copy of the file.
    explicit MemoAppender(QPlainTextEdit* memo);
    ~MemoAppender();
    MemoAppender(const MemoAppender&) = delete;
    MemoAppender& operator=(const MemoAppender&) = delete;

    // `block` is the block's text buffer; what stands behind its first zero does not count.
    void Append(std::string_view block);
    // Puts in all that arrived, what was held back included.
    void Finish();
    // Puts in what arrived and repaints the memo.
    void Show();

  private:
    void Convert(std::string_view gbk);
    void Flush();

    QPlainTextEdit* memo_;
    QTextCursor cursor_;
    std::string pending_;  // bytes that wait for the rest of their character or line end
    QString held_;         // text that waits to go in
    bool wasReadOnly_;
};

}  // namespace ncferry::app
