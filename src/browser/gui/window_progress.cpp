/*
 * Drives the progress bar and feeds a growing text into the memo while limiting how often either
 * is painted. Bytes given to MemoAppender wait in pending_ until they form whole characters, then
 * as converted text in held_ until Show, Finish or the size limit inserts them. PaintPacer and
 * MemoAppender change widget settings on construction and put them back on destruction, so each
 * has to live for the whole transfer.
 */
#include "browser/gui/window_progress.h"

#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <cstring>

#include "app/gbk_text.h"
#include "fileservice/gbk.h"

namespace ncferry::app {

namespace {

constexpr const char* kStepProperty = "ncferryStep";
constexpr int kPaintIntervalMs = 100;
// Text held back for the memo between two paints at most, in characters.
constexpr qsizetype kHeldChars = 256 * 1024;

}  // namespace

void StartProgress(QProgressBar* bar, std::int64_t maximum, int step) {
    // The bar counts in int, so a size of 3,000,000,000 becomes INT_MAX, and 0 becomes 1.
    const auto top = static_cast<int>(std::clamp<std::int64_t>(maximum, 1, INT_MAX));
    bar->setRange(0, top);
    bar->setValue(0);
    bar->setProperty(kStepProperty, step);
}

void StepProgress(QProgressBar* bar) {
    StepProgress(bar, 1);
}

// The sum is formed in 64 bits and then capped: at value 768 of 1000, one step of 256 gives 1024,
// which is set as 1000.
void StepProgress(QProgressBar* bar, std::int64_t count) {
    const std::int64_t next =
        std::int64_t{bar->value()} + count * bar->property(kStepProperty).toLongLong();
    bar->setValue(static_cast<int>(std::min<std::int64_t>(next, bar->maximum())));
}

void FillProgress(QProgressBar* bar) {
    bar->setValue(bar->maximum());
}

PaintPacer::PaintPacer(QProgressBar* bar) : bar_(bar) {
    // The bar would repaint itself at once on every visible step; with its updates off it
    // leaves that to Due().
    bar_->setUpdatesEnabled(false);
}

PaintPacer::~PaintPacer() {
    bar_->setUpdatesEnabled(true);
}

// The first call paints at once, as the timer is not yet valid. Updates are switched on just
// around repaint(), which does nothing while they are off.
bool PaintPacer::Due() {
    if (last_.isValid() && last_.elapsed() < kPaintIntervalMs) return false;
    last_.start();
    bar_->setUpdatesEnabled(true);
    bar_->repaint();
    bar_->setUpdatesEnabled(false);
    return true;
}

MemoAppender::MemoAppender(QPlainTextEdit* memo) : memo_(memo), wasReadOnly_(memo->isReadOnly()) {
    memo_->clear();
    memo_->setReadOnly(true);
    memo_->document()->setUndoRedoEnabled(false);
    cursor_ = QTextCursor(memo_->document());
}

MemoAppender::~MemoAppender() {
    memo_->document()->setUndoRedoEnabled(true);
    memo_->setReadOnly(wasReadOnly_);
}

void MemoAppender::Show() {
    Flush();
    memo_->repaint();
}

// New bytes join the leftover before the prefix is measured, so a character whose first byte ended
// the last block is converted whole with its second byte from this one.
void MemoAppender::Append(std::string_view block) {
    pending_.append(block.data(), ::strnlen(block.data(), block.size()));
    const std::size_t whole = fileservice::GbkShowablePrefix(pending_);
    Convert(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    if (held_.size() >= kHeldChars) Flush();
}

void MemoAppender::Finish() {
    Convert(pending_);
    pending_.clear();
    Flush();
}

void MemoAppender::Convert(std::string_view gbk) {
    if (gbk.empty()) return;
    // Bytes below 0x80 mean the same in Latin-1 and code page 936, so plain ASCII skips the code
    // page conversion.
    const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        held_.append(QLatin1String(gbk.data(), static_cast<qsizetype>(gbk.size())));
    } else {
        held_.append(FromGbk(gbk));
    }
}

void MemoAppender::Flush() {
    if (held_.isEmpty()) return;
    cursor_.movePosition(QTextCursor::End);
    cursor_.insertText(held_);
    held_.clear();
}

}  // namespace ncferry::app
