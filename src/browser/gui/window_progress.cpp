#include "browser/gui/window_progress.h"

#include <algorithm>
#include <cstring>

#include "app/gbk_text.h"
#include "fileservice/gbk.h"

namespace ncferry::app {

namespace {

constexpr auto kPaintInterval = std::chrono::milliseconds(100);
// Text held back for the memo between two paints at most, in bytes, while the memo is small.
constexpr std::size_t kHeldBytes = 256 * 1024;
// A memo that holds more than this much does work in proportion to all of it for every
// insertion (the Win32 edit control takes half a second at 50 MiB, however little goes in):
// text goes in then once a sixteenth more has come, so a file of any size goes in a few
// dozen times, and what is held back stays a sixteenth of what is shown.
constexpr std::size_t kSmallMemoBytes = 1024 * 1024;
constexpr std::size_t kGrowthShare = 16;

}  // namespace

void StartProgress(ui::ProgressBar* bar, std::int64_t maximum, int step) {
    bar->SetRange(0, std::max<std::int64_t>(maximum, 1));
    bar->SetPosition(0);
    bar->SetStep(step);
}

void StepProgress(ui::ProgressBar* bar) {
    bar->StepIt();
}

void StepProgress(ui::ProgressBar* bar, std::int64_t count) {
    bar->StepIt(count);
}

void FillProgress(ui::ProgressBar* bar) {
    bar->SetPosition(bar->Max());
}

bool PaintPacer::Due() {
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < kPaintInterval) return false;
    last_ = now;
    bar_->Repaint();
    return true;
}

MemoAppender::MemoAppender(ui::Memo* memo) : memo_(memo), wasReadOnly_(memo->ReadOnly()) {
    memo_->Clear();
    memo_->SetReadOnly(true);
    memo_->SetUndoEnabled(false);
}

MemoAppender::~MemoAppender() {
    memo_->SetUndoEnabled(true);
    memo_->SetReadOnly(wasReadOnly_);
}

void MemoAppender::Show() {
    if (shown_ < kSmallMemoBytes || held_.size() >= shown_ / kGrowthShare) Flush();
    memo_->Repaint();
}

void MemoAppender::Append(std::string_view block) {
    pending_.append(block.data(), ::strnlen(block.data(), block.size()));
    const std::size_t whole = fileservice::GbkShowablePrefix(pending_);
    Convert(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    if (held_.size() >= std::max(kHeldBytes, shown_ / kGrowthShare)) Flush();
}

void MemoAppender::Finish() {
    Convert(pending_);
    pending_.clear();
    Flush();
}

void MemoAppender::Convert(std::string_view gbk) {
    if (gbk.empty()) return;
    const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        held_.append(gbk);
    } else {
        held_.append(GbkDisplayText(gbk));
    }
}

void MemoAppender::Flush() {
    if (held_.empty()) return;
    memo_->AppendText(held_);
    shown_ += held_.size();
    held_.clear();
}

}  // namespace ncferry::app
