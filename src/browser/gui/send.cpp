// Sending to the NC: a local file chosen in the file-open dialog, or the text of Memo1, under
// the name confirmed in the save-path dialog. Reading a file is a double click on its row.
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "app/window_record.h"
#include "browser/gui/window_browse.h"
#include "browser/gui/window_progress.h"
#include "browser/gui/window_texts.h"
#include "browser/remote_commands.h"
#include "fileservice/local_file.h"
#include "fileservice/transfer.h"

namespace ncferry::app {

namespace {

using protocol::result::kOk;

// The name typed into the save-path dialog as the NC stores it: code page 936, at most 99
// characters. An error box refuses any other.
std::optional<std::string> RemoteNameFrom(TForm1& f, const std::string& typed) {
    const std::optional<std::string> gbk = ToGbk(typed);
    if (!gbk) {
        f.Plat().ErrorBox(&f, typed + std::string(kNotGbkText));
        return std::nullopt;
    }
    std::optional<std::string> name = browser::RemoteFileName({}, *gbk);
    if (!name) f.Plat().ErrorBox(&f, typed + std::string(kLongNameText));
    return name;
}

// Progress, repaints and the Esc key of a write; `pump` lets the window handle its events
// between blocks as well.
fileservice::TransferEvents WriteEvents(TForm1& f, PaintPacer& pacer, bool pump) {
    fileservice::TransferEvents events;
    events.started = [&f](std::int32_t, std::uint32_t totalSize) {
        StartProgress(f.ProgressBar1, totalSize, static_cast<int>(fileservice::kBlockDataSize));
    };
    events.stopRequested = [&f, &pacer, pump] {
        if (pump) f.Plat().ProcessMessages();
        pacer.Due();
        return f.StopRequested();
    };
    events.blockDone = [&f](std::int32_t) { StepProgress(f.ProgressBar1); };
    return events;
}

// The end of a send: a local failure is shown by `showLocalError` and its reason left in panel
// 1 (in place of the note that the transfer runs), an NC failure reported, a success listed.
template <typename ShowLocalError>
void FinishSend(TForm1& f, const fileservice::TransferResult& r, ShowLocalError showLocalError) {
    if (!r.localError.empty()) {
        showLocalError();
        f.StatusBar1->SetPanelText(1, r.localError);
        return;
    }
    if (r.code != kOk) {
        f.ReportResult(r.code);
        return;
    }
    FillProgress(f.ProgressBar1);
    ListDirectory(f, f.State().CurrentDeviceId);
}

}  // namespace

void TForm1::BitBtn4Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    if (!Plat().ExecuteOpen(this, OpenDialog1)) {
        ReportResult(kOk);
        return;
    }
    const std::string localPath = OpenDialog1.FileName;
    const std::string fileName = fileservice::LocalBaseName(localPath);

    TForm2& form2 = App().Form2();
    form2.Edit1->SetText(GbkDisplayText(s.directory.RemotePath()) + fileName);
    form2.SpeedButton1->Hide();
    const int result = Plat().ShowModal(form2);
    form2.SpeedButton1->Show();
    const std::string typed = form2.Edit1->Text();
    if (result == ui::kModalCancel) return;
    const std::optional<std::string> remoteName = RemoteNameFrom(*this, typed);
    if (!remoteName) return;

    StatusBar1->SetPanelText(1, std::string(kTransferText));
    Repaint();
    PaintPacer pacer(ProgressBar1);
    const RecordStart recordStart = BeginRecord(s.linkStats);
    const fileservice::TransferResult r = fileservice::WriteLocalFile(
        s.files, s.CurrentDeviceId, *remoteName, localPath, WriteEvents(*this, pacer, true));
    WriteRecord(s, recordStart, TransferOutcome("send", GbkDisplayText(*remoteName), localPath, r));
    FinishSend(*this, r, [this] {
        Plat().MessageBox(this, std::string(kFileMissingText), std::string(kFileErrorCaption),
                          ui::Platform::Buttons::Ok);
    });
}

void TForm1::BitBtn10Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    if (Memo1->Length() == 0) {
        Plat().ErrorBox(this, std::string(kEmptyMemoText));
        return;
    }
    if (s.directory.SelectedFileName().empty()) {
        Plat().ErrorBox(this, std::string(kNoFileNameText));
        return;
    }

    TForm2& form2 = App().Form2();
    form2.Edit1->SetText(GbkDisplayText(s.directory.RemotePath() + s.directory.SelectedFileName()));
    const int result = Plat().ShowModal(form2);
    if (result == kModalLocalSave) return;
    const std::string typed = form2.Edit1->Text();
    if (result == ui::kModalCancel) return;
    const std::optional<std::string> remoteName = RemoteNameFrom(*this, typed);
    if (!remoteName) return;
    const std::optional<std::string> text = ToGbk(Memo1Text());
    if (!text) {
        Plat().ErrorBox(this, std::string(kMemoNotGbkText));
        return;
    }

    StatusBar1->SetPanelText(1, std::string(kTransferText));
    Repaint();
    PaintPacer pacer(ProgressBar1);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    const RecordStart recordStart = BeginRecord(s.linkStats);
    const fileservice::TransferResult r = fileservice::WriteText(
        s.files, s.CurrentDeviceId, *remoteName, bytes, WriteEvents(*this, pacer, false));
    WriteRecord(s, recordStart, TransferOutcome("send", GbkDisplayText(*remoteName), {}, r));
    FinishSend(*this, r, [this, &r] { Plat().ErrorBox(this, r.localError); });
}

}  // namespace ncferry::app
