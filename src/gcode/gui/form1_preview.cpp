// The main window's ties to the toolpath preview: Ctrl+P and a double-click in Memo1's left
// margin open it; it draws Memo1's program (again a moment after the text changes) or, while a
// DNC run streams, the run's program with the part sent in its own colour; a click on a move
// selects its line in Memo1, and the caret's line shows highlighted in the drawing.
#include <cstdint>
#include <string>
#include <utility>

#include "app/form1.h"
#include "dnc/gui/dnc_worker.h"
#include "fileservice/local_file.h"
#include "gcode/gui/preview_window.h"

namespace ncferry::app {

namespace {

// A program larger than this is not read into the preview from a DNC run's file.
constexpr std::int64_t kMaxPreviewBytes = std::int64_t{1} << 30;

bool IsCtrlP(const ui::KeyEvent& key) {
    // Ctrl with a letter comes as the letter or as its control character, by backend.
    return key.ctrl && !key.alt && (key.text == "p" || key.text == "P" || key.text == "\x10");
}

// The whole file, or nothing when it cannot be read or is larger than `limit`.
bool ReadProgram(const std::string& path, std::int64_t limit, std::string& out) {
    fileservice::LocalFile file;
    if (!file.Open(path) || file.Size() < 0 || file.Size() > limit) return false;
    out.resize(static_cast<std::size_t>(file.Size()));
    const std::ptrdiff_t n = file.Read(out.data(), out.size());
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
}

}  // namespace

void TForm1::WirePreview() {
    auto keys = std::move(OnKeyDown);
    OnKeyDown = [this, keys = std::move(keys)](const ui::KeyEvent& key, bool& handled) {
        if (IsCtrlP(key)) {
            handled = true;
            OpenPreview();
            return;
        }
        if (keys) keys(key, handled);
    };
    auto margin = std::move(Memo1->OnMarginDblClick);
    Memo1->OnMarginDblClick = [this, margin = std::move(margin)] {
        if (margin) margin();
        OpenPreview();
    };
    previewTimer_ = std::make_unique<ui::Timer>(Kit());
    previewTimer_->SetSingleShot(true);
    previewTimer_->SetInterval(300);
    previewTimer_->OnTimer = [this] { RefreshPreview(); };
    auto changed = std::move(Memo1->OnChange);
    Memo1->OnChange = [this, changed = std::move(changed)] {
        if (changed) changed();
        if (preview_ && preview_->Visible() && !previewOfDnc_) previewTimer_->Start();
    };
    auto caret = std::move(Memo1->OnCaretMove);
    Memo1->OnCaretMove = [this, caret = std::move(caret)] {
        if (caret) caret();
        if (preview_ && !previewOfDnc_) preview_->Canvas->SetSelectedLine(Memo1->CaretLine());
    };
}

void TForm1::OpenPreview() {
    if (!preview_) {
        preview_ = std::make_unique<gcode::PreviewWindow>(Kit());
        preview_->Canvas->OnMoveClicked = [this](std::int64_t line) {
            if (previewOfDnc_) return;
            Memo1->SelectLine(line);
        };
    }
    // A DNC run that has ended gives the drawing back to Memo1.
    if (previewOfDnc_ && !(dncWorker_ && dncWorker_->Running())) previewOfDnc_ = false;
    if (!previewOfDnc_) RefreshPreview();
    preview_->Show();
    preview_->Activate();
}

void TForm1::RefreshPreview() {
    if (!preview_ || previewOfDnc_) return;
    preview_->ShowProgram(Memo1->Text(), {});
    preview_->Canvas->SetSentLine(0);
    preview_->Canvas->SetSelectedLine(Memo1->CaretLine());
}

void TForm1::DncPreviewProgram(const std::string& path) {
    if (!preview_ || !preview_->Visible()) return;
    std::string program;
    if (!ReadProgram(path, kMaxPreviewBytes, program)) return;
    previewOfDnc_ = true;
    previewTimer_->Stop();
    preview_->ShowProgram(program, path);
    preview_->Canvas->SetSelectedLine(0);
    preview_->Canvas->SetSentLine(0);
}

void TForm1::DncLineReached(std::int64_t line) {
    // The line the NC got to was not taken whole yet: what is drawn as sent ends before it.
    if (preview_ && previewOfDnc_) preview_->Canvas->SetSentLine(line - 1);
}

}  // namespace ncferry::app
