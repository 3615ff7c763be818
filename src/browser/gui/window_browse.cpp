#include "browser/gui/window_browse.h"

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/window_record.h"
#include "browser/gui/window_progress.h"
#include "browser/gui/window_texts.h"
#include "fileservice/sha256.h"
#include "fileservice/transfer.h"
#include "ui/format.h"

namespace ncferry::app {

using protocol::ResultCode;
using protocol::result::kOk;

ResultCode ListDirectory(TForm1& f, std::uint8_t deviceId) {
    return ShowListing(f, f.State().remote.ListDirectory(deviceId));
}

ResultCode ShowListing(TForm1& f, ResultCode code) {
    if (code != kOk) {
        f.ReportResult(code);
        return code;
    }
    std::vector<ui::ListRow> items;
    for (const browser::DirEntry& row : f.State().remote.Rows()) {
        items.push_back({{GbkDisplayText(row.FileText()), row.SizeText(), row.TypeText()},
                         row.ShowsDirectoryImage() ? ui::kDirectoryImage : ui::kFileImage});
    }
    f.ListView1->SetRows(std::move(items));
    FillProgress(f.ProgressBar1);
    f.ReportResult(kOk);
    return kOk;
}

void ShowDirCommand(TForm1& f) {
    f.Label1->SetCaption(GbkDisplayText(f.State().directory.DirCommand()));
}

void ShowRemotePath(TForm1& f) {
    f.SetCaption(GbkDisplayText(f.State().directory.RemotePath()));
}

// Label and caption are set before the listing, so they show the root even when the NC fails to
// list it.
void ListRoot(TForm1& f) {
    AppState& s = f.State();
    s.directory.ResetToRoot();
    ShowDirCommand(f);
    ShowRemotePath(f);
    ListDirectory(f, s.CurrentDeviceId);
}

const browser::DirEntry* CurrentRow(TForm1& f) {
    const auto& rows = f.State().remote.Rows();
    const int i = f.ListView1->ItemIndex();
    if (i < 0) return nullptr;
    // The rows are the last listing's records, one item each.
    return static_cast<std::size_t>(i) < rows.size() ? &rows[static_cast<std::size_t>(i)] : nullptr;
}

ResultCode ReadRemoteFile(TForm1& f, std::uint8_t deviceId, std::string_view remotePath) {
    MemoAppender memo(f.Memo1);
    f.StatusBar1->SetPanelText(1, std::string(kTransferText));
    f.Repaint();

    PaintPacer pacer(f.ProgressBar1);
    fileservice::TransferEvents events;
    events.started = [&f](std::int32_t, std::uint32_t totalSize) {
        StartProgress(f.ProgressBar1, totalSize, static_cast<int>(fileservice::kBlockDataSize));
    };
    events.stopRequested = [&f, &pacer, &memo] {
        if (pacer.Due()) memo.Show();
        return f.StopRequested();
    };
    events.blockDone = [&f](std::int32_t) { StepProgress(f.ProgressBar1); };
    fileservice::Sha256 hash;
    const auto sink = [&memo, &hash](std::int32_t, std::span<const std::uint8_t> data,
                                     const fileservice::BlockBuffer& text) {
        hash.Update(data);
        memo.Append({text.data(), text.size()});
        return true;
    };
    const RecordStart recordStart = BeginRecord(f.State().linkStats);
    const fileservice::TransferResult r =
        fileservice::ReadRemoteFile(f.State().files, deviceId, remotePath, sink, events);
    memo.Finish();
    RecordOutcome outcome = TransferOutcome("read", GbkDisplayText(remotePath), {}, r);
    if (outcome.ok) outcome.sha256 = hash.Hex();
    WriteRecord(f.State(), recordStart, outcome);

    if (r.code != kOk) {
        f.ReportResult(r.code);
        return r.code;
    }
    if (!r.stopped && r.bytes != r.totalSize) {
        // The memo does not hold the file: saying so keeps it from going back as if it did.
        f.StatusBar1->SetPanelText(
            1, ui::Format(kShortReadText, {ui::Number(std::uint64_t{r.bytes}),
                                           ui::Number(std::uint64_t{r.totalSize})}));
        return kOk;
    }
    FillProgress(f.ProgressBar1);
    f.ReportResult(kOk);
    return kOk;
}

}  // namespace ncferry::app
