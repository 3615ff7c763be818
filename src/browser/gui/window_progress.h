// What the browse, transfer and search operations show while they run: ProgressBar1 with a
// step, the paints paced between blocks, and a file's text growing in Memo1.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/memo.h"
#include "ui/progress_bar.h"

namespace ncferry::app {

// A maximum, a step and one step per block, as the operations drive the bar. An empty
// transfer gets a bar of one unit, which fills all the same.
void StartProgress(ui::ProgressBar* bar, std::int64_t maximum, int step);
// Never past the maximum.
void StepProgress(ui::ProgressBar* bar);
// `count` steps at once, where they were batched.
void StepProgress(ui::ProgressBar* bar, std::int64_t count);
void FillProgress(ui::ProgressBar* bar);

// Paces what a transfer paints. ProgressBar1 takes every step, but it and the rest that
// changed are painted only when the last paint is older than a tenth of a second: a
// transfer of many small blocks would otherwise spend its time painting.
class PaintPacer {
  public:
    explicit PaintPacer(ui::ProgressBar* bar) : bar_(bar) {}
    PaintPacer(const PaintPacer&) = delete;
    PaintPacer& operator=(const PaintPacer&) = delete;

    // True when a paint is due; the bar is painted then, the caller paints what else changed.
    bool Due();

  private:
    ui::ProgressBar* bar_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// Appends the text of an NC file to a memo as it arrives, at its end, never going over the
// text already there. A block is text up to its first zero byte. A two-byte character or a
// CR LF that a block boundary cuts in two is held back until the next block completes it.
//
// The text that arrived between two paints goes in together, before the paint: the memo
// does per insertion the work it would do for a page of text, and repaints after each; for a
// file of many small blocks that costs more time and memory than the text. Once the memo
// holds a megabyte, text goes in when a sixteenth more has come.
class MemoAppender {
  public:
    // Empties the memo. It takes no typing while the text arrives, and keeps no undo steps of
    // it: they would hold a second copy of the file.
    explicit MemoAppender(ui::Memo* memo);
    ~MemoAppender();
    MemoAppender(const MemoAppender&) = delete;
    MemoAppender& operator=(const MemoAppender&) = delete;

    // `block` is the block's text buffer; what stands behind its first zero does not count.
    void Append(std::string_view block);
    // Puts in all that arrived, what was held back included.
    void Finish();
    // Puts in what arrived (for a large memo: when enough has) and repaints the memo.
    void Show();

  private:
    void Convert(std::string_view gbk);
    void Flush();

    ui::Memo* memo_;
    std::string pending_;    // bytes that wait for the rest of their character or line end
    std::string held_;       // text (UTF-8) that waits to go in
    std::size_t shown_ = 0;  // bytes of text put in so far
    bool wasReadOnly_;
};

}  // namespace ncferry::app
