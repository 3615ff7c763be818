// The echo of a DNC run's blocks on its way to the window's memo, a batch at a time. It goes
// in as the block-by-block inserts put it: before each block's text a memo of more than
// kMemoLimit units is cleared, and the text goes in at the caret, in place of any selection.
// Lengths are the memo's units (UTF-16 code units, a line break one), so the limit means the
// same on every backend.
//
// A fast stream's batch can hold far more than the memo keeps. Where the memo is cleared
// depends on what it holds when the batch goes in, but whatever it holds, a batch whose
// blocks after some block run past the limit clears the memo after that block. The text up
// to there is dropped as soon as it is known to be, and only the blocks' lengths are kept,
// which is all that places the clears. A batch thus holds at most about two memos' worth of
// text, and the window inserts no more than one memo and a block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ncferry::ui {
class Memo;
}

namespace ncferry::dnc {

// The echo is dropped whenever the memo grows past this many units.
inline constexpr std::size_t kMemoLimit = 1048576;

class EchoBatch {
  public:
    explicit EchoBatch(std::size_t limit = kMemoLimit) : limit_(limit) {}

    // A block's text: UTF-8, lines ended by "\n" alone.
    void Add(std::string_view blockText);
    bool Empty() const { return ends_.empty(); }
    // Units added since the batch began, dropped ones included.
    std::size_t Added() const { return ends_.empty() ? 0 : ends_.back().units; }
    // Units held.
    std::size_t Held() const { return Added() - droppedUnits_; }

    // On the window's thread: the batch goes into `memo`.
    void InsertInto(ui::Memo& memo) const;

  private:
    // Where a block's text ends, counted from the batch's start.
    struct End {
        std::size_t units;
        std::size_t bytes;
    };
    End EndOf(std::size_t blocks) const { return blocks == 0 ? End{0, 0} : ends_[blocks - 1]; }

    std::size_t limit_;
    std::string text_;              // the added text from the dropped part on
    std::size_t droppedUnits_ = 0;  // dropped from the front
    std::size_t droppedBytes_ = 0;
    std::vector<End> ends_;
    std::size_t kept_ = 0;  // the text of blocks from this one on is kept
};

}  // namespace ncferry::dnc
