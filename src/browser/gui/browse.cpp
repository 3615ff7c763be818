// Moving through the NC's directories: the root, into a directory, one level up, and the
// file row clicked last. A double click on a file row reads the file.
#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "browser/gui/window_browse.h"
#include "browser/gui/window_texts.h"
#include "browser/remote_commands.h"

namespace ncferry::app {

void TForm1::BitBtn7Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    ListRoot(*this);
}

void TForm1::ListView1DblClick() {
    const browser::DirEntry* row = CurrentRow(*this);
    if (!row || !(row->IsDirectory() || row->IsFile())) return;
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    // The row goes with the next listing; the name is needed after it.
    const std::string name = row->FileText();

    if (row->IsDirectory()) {
        browser::DirectoryState probe = s.directory;
        if (!probe.Enter(name)) {
            Plat().ErrorBox(
                this, GbkDisplayText(s.directory.RemotePath() + name) + std::string(kLongDirText));
            return;
        }
        // A failed listing puts both texts back.
        ShowListing(*this, s.remote.EnterDirectory(s.CurrentDeviceId, name));
        ShowDirCommand(*this);
        ShowRemotePath(*this);
        return;
    }

    const std::optional<std::string> path = browser::RemoteFileName(s.directory.RemotePath(), name);
    if (!path) {
        Plat().ErrorBox(
            this, GbkDisplayText(s.directory.RemotePath() + name) + std::string(kLongNameText));
        return;
    }
    const int answer =
        Plat().MessageBox(this, std::string(kReadQuestion) + GbkDisplayText(*path),
                          std::string(kReadCaption), ui::Platform::Buttons::OkCancel);
    if (answer != ui::kModalOk) return;
    ReadRemoteFile(*this, s.CurrentDeviceId, *path);
}

void TForm1::BitBtn8Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    // Both cuts stand whatever the listing brings; at the root nothing is sent.
    if (const auto code = s.remote.GoUp(s.CurrentDeviceId)) ShowListing(*this, *code);
    ShowDirCommand(*this);
    ShowRemotePath(*this);
}

void TForm1::ListView1Click() {
    const browser::DirEntry* row = CurrentRow(*this);
    if (!row) return;
    State().directory.Select(row);
}

}  // namespace ncferry::app
