#include "dnc/gui/echo_batch.h"

#include "ui/memo.h"

namespace ncferry::dnc {

void EchoBatch::Add(std::string_view blockText) {
    text_ += blockText;
    const End last = EndOf(ends_.size());
    ends_.push_back({last.units + ui::MemoUnits(blockText), last.bytes + blockText.size()});
    // If the blocks after block k, up to the one before this, hold more than the limit, the
    // memo is cleared after block k + 1 at the latest, whatever it held: blocks up to k + 1
    // never show.
    const std::size_t before = EndOf(ends_.size() - 1).units;
    while (before - EndOf(kept_).units > limit_) ++kept_;
    const End keep = EndOf(kept_);
    const std::size_t drop = keep.units - droppedUnits_;
    // Dropped once it outweighs what is kept, so that the text moves a few times at most.
    if (drop > Held() - drop) {
        text_.erase(0, keep.bytes - droppedBytes_);
        droppedBytes_ = keep.bytes;
        droppedUnits_ = keep.units;
    }
}

void EchoBatch::InsertInto(ui::Memo& memo) const {
    if (ends_.empty()) return;
    std::size_t count = memo.Length();
    End begin{0, 0};
    End from{0, 0};
    bool clear = false;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        if (count > limit_) {
            clear = true;
            from = begin;
            count = 0;
        } else if (i == 0) {
            count -= memo.SelLength();
        }
        count += ends_[i].units - begin.units;
        begin = ends_[i];
    }
    if (clear) memo.Clear();
    // Nothing after the last clear was dropped.
    memo.InsertAtCaret(from.bytes <= droppedBytes_ ? text_
                                                   : text_.substr(from.bytes - droppedBytes_));
}

}  // namespace ncferry::dnc
