#include "dnc/gui/echo_batch.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace ncferry::dnc {

void EchoBatch::Add(QStringView blockText) {
    text_.append(blockText.data(), blockText.size());
    ends_.push_back(dropped_ + text_.size());
    // If the blocks after block k, up to the one before this, hold more than the limit, the
    // memo is cleared after block k + 1 at the latest, whatever it held: blocks up to k + 1
    // never show.
    const qsizetype before = EndOf(ends_.size() - 1);
    while (before - EndOf(kept_) > limit_) ++kept_;
    const qsizetype drop = EndOf(kept_) - dropped_;
    // Dropped once it outweighs what is kept, so that each character moves at most once.
    if (drop > text_.size() - drop) {
        text_.remove(0, drop);
        dropped_ += drop;
    }
}

void EchoBatch::InsertInto(QPlainTextEdit* memo) const {
    if (ends_.empty()) return;
    const QTextCursor cursor = memo->textCursor();
    qsizetype count = memo->document()->characterCount() - 1;
    qsizetype begin = 0;
    qsizetype from = 0;
    bool clear = false;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        if (count > limit_) {
            clear = true;
            from = begin;
            count = 0;
        } else if (i == 0) {
            count -= cursor.selectionEnd() - cursor.selectionStart();
        }
        count += ends_[i] - begin;
        begin = ends_[i];
    }
    if (clear) memo->clear();
    // Nothing after the last clear was dropped.
    memo->insertPlainText(from <= dropped_ ? text_ : text_.mid(from - dropped_));
}

}  // namespace ncferry::dnc
