// The main window's DNC and diagnostic handlers: the DNC run and its stop, the restart of a
// broken-off run, the test run on the window's thread, the state query and the test datagram
// buttons.
#include <utility>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "dnc/diagnostics.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_link.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/restart_dialog.h"
#include "dnc/gui/restart_texts.h"
#include "dnc/restart.h"
#include "dnc/restart_dialogue.h"
#include "dnc/restart_spool.h"
#include "dnc/spool_file.h"
#include "fileservice/local_file.h"
#include "ui/format.h"

namespace ncferry::app {

namespace {

// While a run is under way, its progress goes to the same panel and replaces this text with the
// next batch.
void ShowBusy(TForm1& f) {
    f.StatusBar1->SetPanelText(1, std::string(kBusyText));
}

}  // namespace

// Made at the first call and then kept, so the stop flag and the NC's lock outlive a single run.
// The first call has to come on the window's thread, where the worker must be made.
dnc::DncWorker& TForm1::Dnc() {
    if (!dncWorker_) dncWorker_ = std::make_unique<dnc::DncWorker>(*this);
    return *dncWorker_;
}

void TForm1::BitBtn11Click() {
    StartDncRun(dnc::DncJob{}, "ncferry-gui DNC run");
}

// True means the thread runs and the gate and the lock stay taken after the return. On false,
// whatever was taken here has been given back and the reason stands in panel 1, so a caller only
// has to clean up what it made for the job itself.
bool TForm1::StartDncRun(const dnc::DncJob& job, const std::string& holder) {
    // One run at a time, and none while another operation talks to the NC; the run holds
    // the gate until its ending.
    if (Dnc().Running() || !State().gate.TryEnter()) {
        ShowBusy(*this);
        return false;
    }
    // No other program may talk to the NC during the run either.
    if (!State().ClaimNc(Dnc().Lock(), holder)) {
        State().gate.Leave();
        StatusBar1->SetPanelText(1, Dnc().Lock().Refusal());
        return false;
    }
    // This alone does not keep a second run out: BitBtn12Click enables the button again while the
    // stopped run may still be winding down. The Running test above does.
    BitBtn11->SetEnabled(false);
    Memo1->Clear();
    // The flag keeps its value from one run to the next; left set, it would turn the first block
    // of this run into the abort block. It may be cleared only here, past the Running test, or a
    // run still winding down would lose its stop.
    Dnc().ClearStop();
    if (!Dnc().Start(job)) {
        // Nothing runs: the NC and the button are free again.
        Dnc().Lock().Release();
        State().gate.Leave();
        BitBtn11->SetEnabled(true);
        StatusBar1->SetPanelText(1, std::string(dnc::kNoThreadText));
        return false;
    }
    return true;
}

// The line is recorded for every ending, also one that offers no restart. The program and the line
// wait in members for the deferred call, where a non-empty restartProgram_ marks an offer still to
// be made.
void TForm1::DncRunEnded(const dnc::DncRunEnd& end) {
    DncLineReached(end.line);
    if (!end.restartable || closed_ || Dnc().Finishing()) return;
    restartProgram_ = end.programPath;
    restartLine_ = end.line;
    // After the worker's call has returned: the dialogs wait on the operator.
    Defer([this] { OfferDncRestart(); });
}

namespace {

// The restart asked in the window: the restart dialog for the line and the plunge feed, an
// input box for a safe Z, message boxes for what will not do and for the preamble.
class WindowRestartAsk final : public dnc::RestartAsk {
  public:
    WindowRestartAsk(TForm1& form, const std::string& shownName, std::int64_t reached)
        : form_(form), shownName_(shownName), caption_(dnc::kRestartCaption), dialog_(form.Kit()) {
        dialog_.SetPrompt(ui::Format(dnc::kRestartPrompt, {shownName, ui::Number(reached)}));
    }

    // The answer goes both ways: the fields are filled from it, so an entry that was turned down
    // comes back for correction instead of being lost. Cancelling leaves it untouched.
    bool AskLine(dnc::RestartAnswer& answer) override {
        dialog_.Edit1->SetText(answer.line);
        dialog_.Edit2->SetText(answer.feed);
        dialog_.Edit1->SelectAll();
        dialog_.Edit1->SetFocus();
        if (form_.Plat().ShowModal(dialog_) != ui::kModalOk) return false;
        answer.line = dialog_.Edit1->Text();
        answer.feed = dialog_.Edit2->Text();
        return true;
    }
    Reply AskSafeZ(std::int64_t line, const dnc::RestartPlan& plan, std::string& height) override {
        std::string text;
        if (!form_.Plat().InputQuery(&form_, caption_, dnc::SafeZQuestion(line, plan), text))
            return Reply::Cancelled;
        height = text;
        return Reply::Given;
    }
    // The result tells the dialogue whether to go on: true asks for the line again, false gives
    // up. Entries the operator can correct give true; only an unreadable program ends it.
    bool Problem(dnc::RestartProblem problem, const std::string& what, std::int64_t line,
                 const dnc::RestartPlan& plan) override {
        switch (problem) {
            case dnc::RestartProblem::NotALine:
                return Say(ui::Format(dnc::kRestartNotALine, {what}));
            case dnc::RestartProblem::NotAFeed:
                return Say(ui::Format(dnc::kRestartNotAFeed, {what}));
            case dnc::RestartProblem::NotAHeight:
                return Say(ui::Format(dnc::kRestartNotAHeight, {what}));
            case dnc::RestartProblem::Refused:
                // A plan need not propose another line, so the value is read only after this test.
                if (!plan.proposedLine) {
                    return Say(ui::Format(dnc::kRestartRefusedNoLine,
                                          {ui::Number(line), GbkDisplayText(what)}));
                }
                return Say(ui::Format(dnc::kRestartRefused, {ui::Number(line), GbkDisplayText(what),
                                                             ui::Number(*plan.proposedLine)}));
            case dnc::RestartProblem::Unreadable:
                Failed(what);
                return false;
        }
        return false;
    }
    // The preamble is converted for display only; the plan keeps its own bytes. Any reply but OK
    // counts as a refusal.
    bool Confirm(std::int64_t line, const dnc::RestartPlan& plan, std::string_view,
                 std::size_t) override {
        const std::string preamble = plan.preamble.empty() ? std::string(dnc::kRestartNoPreamble)
                                                           : GbkDisplayText(plan.preamble);
        const std::string confirm =
            ui::Format(dnc::kRestartConfirm, {ui::Number(line), shownName_, preamble});
        return form_.Plat().MessageBox(&form_, confirm, caption_,
                                       ui::Platform::Buttons::OkCancel) == ui::kModalOk;
    }
    // Public because OfferDncRestart also reports through it, once the questions are over and
    // writing the spool fails.
    void Failed(const std::string& error) { Say(ui::Format(dnc::kRestartFailed, {error})); }

  private:
    // Said; the line is asked again.
    bool Say(const std::string& text) {
        form_.Plat().MessageBox(&form_, text, caption_, ui::Platform::Buttons::Ok);
        return true;
    }

    TForm1& form_;
    std::string shownName_;
    std::string caption_;
    dnc::RestartDialog dialog_;
};

}  // namespace

void TForm1::OfferDncRestart() {
    // Tested again because time has passed since DncRunEnded: the window may have closed or
    // another run may have started before this deferred call came up.
    if (closed_ || Dnc().Running() || restartProgram_.empty()) return;
    // A run that ended while the operator is asked whether to close: the answer first.
    if (askingClose_) {
        // The offer stays in its members and is looked at again every 100 ms or so. With a
        // question answered after 250 ms, the looks at 0, 100 and 200 ms defer again and the one
        // at about 300 ms goes on.
        Defer([this] { OfferDncRestart(); }, 100);
        return;
    }
    // Taking the path empties the member, so a second deferred call that comes up while the
    // dialogs are open finds nothing to offer.
    const std::string programPath = std::exchange(restartProgram_, {});
    WindowRestartAsk ask(*this, programPath, restartLine_);
    const dnc::RestartChoice choice =
        dnc::AskRestart(programPath, {std::to_string(restartLine_), {}, {}}, ask);
    if (choice.end != dnc::RestartChoice::End::Confirmed) return;
    dnc::SpooledRestart spool;
    std::string error;
    if (!dnc::SpoolRestart(choice.program, choice.plan, spool, error)) {
        ask.Failed(error);
        return;
    }
    dnc::DncJob job;
    // The run streams the spool, while programPath still names the operator's program, so that a
    // restart that breaks off too can be offered on that program and not on the spool.
    job.streamPath = spool.path;
    job.restartLine = choice.line;
    job.programPath = programPath;
    job.prefix = spool.prefix;
    job.startOffset = choice.plan.startOffset;
    // The run removes its spool at its end; one that never starts leaves it to us.
    if (!StartDncRun(job, "ncferry-gui DNC restart")) dnc::RemoveSpoolFile(spool.path);
}

// Only raises the flag and returns; the worker acts on it at its next block. Until the run has
// ended, a click on the start button gets the busy text.
void TForm1::BitBtn12Click() {
    BitBtn11->SetEnabled(true);
    Dnc().RequestStop();
    AppState& s = State();
    dnc::BindNormalLink(s, s.CurrentDeviceId, s.DeviceAddressText(s.CurrentDeviceId));
}

// The whole run happens inside this handler, on the window's thread. Endings other than a
// completed run show their own message and return; a completed one goes on to ReportResult at the
// bottom, as does a cancelled file dialog, with the code still 0.
void TForm1::BitBtn5Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    // Taken once at the click, so the run stays with this device whatever is selected while the
    // dialogs are open.
    const std::uint8_t id = s.CurrentDeviceId;
    dnc::ResultCode last = 0;
    if (Plat().ExecuteOpen(this, OpenDialog1)) {
        // A remote name is proposed and asked for, though the run does not send it.
        TForm2& form2 = App().Form2();
        const std::string chosen = OpenDialog1.FileName;
        const std::string base = fileservice::LocalBaseName(chosen);
        form2.Edit1->SetText(GbkDisplayText(s.directory.RemotePath()) + base);
        // The form is shared with other uses, so the button is hidden for this showing only and
        // must come back before the cancel test can return.
        form2.SpeedButton1->Hide();
        const int result = Plat().ShowModal(form2);
        form2.SpeedButton1->Show();
        if (result == ui::kModalCancel) return;

        StatusBar1->SetPanelText(1, std::string(dnc::kDncTestRunningText));
        // Painted at once, since the stream is about to occupy the thread that would otherwise do
        // it.
        Repaint();
        dnc::PartProgramFile file;
        if (!file.Open(chosen)) {
            Plat().MessageBox(this, std::string(dnc::kFileMissingText),
                              std::string(dnc::kFileErrorCaption), ui::Platform::Buttons::Ok);
            return;
        }
        dnc::DncHooks hooks;
        hooks.stopRequested = [this] { return StopRequested(); };
        hooks.progressStart = [this](std::int64_t max) {
            ProgressBar1->SetRange(0, max);
            ProgressBar1->SetPosition(0);
        };
        // The step is capped at the end of the range. With a maximum of 1000 the bar goes 246,
        // 492, 738, 984 and then 1000, not 1230.
        hooks.progressStep = [this] {
            ProgressBar1->SetPosition(
                std::min(ProgressBar1->Max(), ProgressBar1->Position() + 246));
        };
        hooks.progressFull = [this] { ProgressBar1->SetPosition(ProgressBar1->Max()); };
        hooks.beforeAttempt = [this] { Repaint(); };
        // Clicks are handled only when the stream lets messages through; without this the window
        // would stay dead, its stop button included, until the stream returned.
        hooks.afterTaken = [this] { Plat().ProcessMessages(); };
        hooks.stoppedWhileRefused = [this] {
            StatusBar1->SetPanelText(1, std::string(dnc::kDncStoppedText));
        };
        dnc::DncOptions options;
        options.replaceLeadingPercent = false;
        options.endWhenStoppedRefused = true;
        const dnc::DncOutcome out = dnc::StreamDnc(s.files, s.NCState, id, file, hooks, options);
        switch (out.end) {
            case dnc::DncEnd::Completed:
                last = out.code;
                break;
            case dnc::DncEnd::ExchangeFailed:
                ReportResult(out.code);
                return;
            case dnc::DncEnd::Abnormal:
                StatusBar1->SetPanelText(1, dnc::AbnormalText(out.abnormalCode));
                return;
            // Nothing is shown here: the text for a stop during a refusal is left to the
            // stoppedWhileRefused hook.
            case dnc::DncEnd::StoppedRefused:
            case dnc::DncEnd::Abandoned:
                return;
            case dnc::DncEnd::ReadError:
            case dnc::DncEnd::TooLarge:
                Plat().MessageBox(
                    this,
                    std::string(out.end == dnc::DncEnd::TooLarge ? dnc::kFileTooLargeText
                                                                 : dnc::ReadErrorText(out)),
                    std::string(dnc::kFileErrorCaption), ui::Platform::Buttons::Ok);
                return;
        }
    }
    ReportResult(last);
}

// A successful query shows nothing here; its result is in NCState.
void TForm1::BitBtn3Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    const dnc::ResultCode code = dnc::QueryNCState(s.files, s.CurrentDeviceId, s.NCState);
    if (code != 0) ReportResult(code);
}

// The number goes up before the send and stays up when the send fails, so Button3Click compares
// against the last attempt, not the last success.
void TForm1::Button2Click() {
    ++testFrameNumber_;
    const auto datagram = dnc::TestDatagram(testFrameNumber_);
    if (!IdUDPClient1.Socket().Send(datagram)) Plat().ErrorBox(this, IdUDPClient1.Socket().Error());
}

// Waits on the window's thread, for as long as the timeout at most. The memo is trimmed before
// either outcome adds its line. Only a negative count is an error; zero goes on to
// TestReceiveLine.
void TForm1::Button3Click() {
    const long n = IdUDPClient1.Socket().Receive(dnc::kTestReceiveTimeoutMs);
    if (Memo1->Length() > dnc::kDiagnosticMemoLimit) Memo1->Clear();
    if (n < 0) {
        AddMemoLine(IdUDPClient1.Socket().Error());
        return;
    }
    AddMemoLine(dnc::TestReceiveLine(n, testFrameNumber_));
}

// Two clicks give the time between them: 5000 and then 7250 are 2250 ms apart.
void TForm1::BitBtn6Click() {
    AddMemoLine(std::to_string(dnc::MillisecondClock()));
}

}  // namespace ncferry::app
