// Changes to the NC's file system from the list's context menu: delete a file, create a
// directory, delete a directory. The NC's own system files and directories are never deleted.
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "app/window_record.h"
#include "browser/gui/window_browse.h"
#include "browser/gui/window_texts.h"
#include "browser/remote_commands.h"
#include "fileservice/commands.h"

namespace ncferry::app {

namespace {

using protocol::result::kOk;

bool Asked(TForm1& f, std::string_view question, std::string_view caption) {
    return f.Plat().MessageBox(&f, std::string(question), std::string(caption),
                               ui::Platform::Buttons::OkCancel) == ui::kModalOk;
}

// Sends the command and logs it as `operation` on `name` of the directory shown; when the NC
// takes it, the directory is listed again.
void SendAndRelist(TForm1& f, const std::string& command, const char* operation,
                   const std::string& name) {
    AppState& s = f.State();
    const RecordStart recordStart = BeginRecord(s.linkStats);
    const protocol::ResultCode code = s.files.SendCommand(s.CurrentDeviceId, command);
    RecordOutcome outcome;
    outcome.operation = operation;
    outcome.remotePath = GbkDisplayText(s.directory.RemotePath() + name);
    outcome.code = code;
    outcome.ok = code == kOk;
    WriteRecord(s, recordStart, outcome);
    f.ReportResult(code);
    if (code != kOk) return;
    ListDirectory(f, s.CurrentDeviceId);
}

void RefuseLong(TForm1& f, std::string_view prefix, const std::string& name) {
    f.Plat().ErrorBox(&f, std::string(prefix) +
                              GbkDisplayText(f.State().directory.RemotePath() + name) +
                              std::string(kLongNameText));
}

}  // namespace

void TForm1::N5Click() {
    const browser::DirEntry* row = CurrentRow(*this);
    if (!row || !row->IsFile()) return;
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    const std::string name = row->FileText();
    const auto command = browser::DeleteFileCommand(State().directory.RemotePath(), name);
    if (!command) return RefuseLong(*this, fileservice::kDeleteFileCommand, name);

    // The question comes first, so a protected name is refused after the answer.
    const bool ok = Asked(*this, kDeleteFileQuestion, kDeleteFileCaption);
    if (browser::IsProtectedFile(name)) {
        Plat().ErrorBox(this, std::string(browser::kProtectedFileText));
        return;
    }
    if (ok) SendAndRelist(*this, *command, "delete", name);
}

void TForm1::NC1Click() {
    if (!CurrentRow(*this)) return;
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();

    TForm2& form2 = App().Form2();
    form2.Edit1->SetText(std::string(browser::kNewDirName));
    const int result = Plat().ShowModal(form2);
    const std::string typed = form2.Edit1->Text();
    // Only Cancel stops here; a local save of the memo goes on to the question.
    if (result == ui::kModalCancel) return;
    const std::optional<std::string> name = ToGbk(typed);
    if (!name) {
        Plat().ErrorBox(this, typed + std::string(kNotGbkText));
        return;
    }
    const auto command = browser::CreateDirCommand(State().directory.RemotePath(), *name);
    if (!command) return RefuseLong(*this, fileservice::kCreateDirCommand, *name);

    if (!Asked(*this, kCreateDirQuestion, kCreateDirCaption)) return;
    SendAndRelist(*this, *command, "create", *name);
}

void TForm1::N7Click() {
    const browser::DirEntry* row = CurrentRow(*this);
    if (!row || !row->IsDirectory()) return;
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    const std::string name = row->FileText();
    const auto command = browser::DeleteDirCommand(State().directory.RemotePath(), name);
    if (!command) return RefuseLong(*this, fileservice::kDeleteDirCommand, name);

    const bool ok = Asked(*this, kDeleteDirQuestion, kDeleteDirCaption);
    if (browser::IsProtectedDirectory(name)) {
        Plat().ErrorBox(this, std::string(browser::kProtectedDirText));
        return;
    }
    if (ok) SendAndRelist(*this, *command, "rmdir", name);
}

}  // namespace ncferry::app
