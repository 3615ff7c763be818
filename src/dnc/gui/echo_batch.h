// The echo of a DNC run's blocks on its way to the window's memo, a batch at a time. It goes
// in as the block-by-block inserts put it: before each block's text a memo of more than
// kMemoLimit characters is cleared, and the text goes in at the caret, in place of any
// selection.
//
// A fast stream's batch can hold far more than the memo keeps. Where the memo is cleared
// depends on what it holds when the batch goes in, but whatever it holds, a batch whose
// blocks after some block run past the limit clears the memo after that block. The text up
// to there is dropped as soon as it is known to be, and only the blocks' lengths are kept,
// which is all that places the clears. A batch thus holds at most about two memos' worth of
// text, and the window inserts no more than one memo and a block.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

class QPlainTextEdit;

namespace ncferry::dnc {

// The echo is dropped whenever the memo grows past this many characters.
inline constexpr qsizetype kMemoLimit = 1048576;

class EchoBatch {
public:
    explicit EchoBatch(qsizetype limit = kMemoLimit) : limit_(limit) {}

    // Copies the text: a batch goes to the window's thread, and it never shares the buffer
    // the stream writes the next block's text into.
    void Add(QStringView blockText);
    bool Empty() const { return ends_.empty(); }
    // Characters added since the batch began, dropped ones included.
    qsizetype Added() const { return ends_.empty() ? 0 : ends_.back(); }
    // Characters held.
    qsizetype Held() const { return text_.size(); }

    // On the window's thread: the batch goes into `memo`.
    void InsertInto(QPlainTextEdit* memo) const;

private:
    qsizetype EndOf(std::size_t blocks) const { return blocks == 0 ? 0 : ends_[blocks - 1]; }

    qsizetype limit_;
    QString text_;                // the added text from `dropped_` on
    qsizetype dropped_ = 0;       // characters dropped from the front
    std::vector<qsizetype> ends_; // where each block's text ends, counted from the batch's start
    std::size_t kept_ = 0;        // the text of blocks from this one on is kept
};

}  // namespace ncferry::dnc
