// The main window's DNC and diagnostic handlers: the DNC run and its stop, the restart of a
// broken-off run, the test run on the window's thread, the state query and the test datagram
// buttons.
#include <unistd.h>

#include <QFile>
#include <QTextCursor>
#include <QTimer>
#include <utility>

#include "app/app_state.h"
#include "app/application.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "browser/find_last.h"
#include "dnc/diagnostics.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_link.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/restart_dialog.h"
#include "dnc/gui/restart_texts.h"
#include "dnc/restart.h"
#include "dnc/restart_dialogue.h"
#include "dnc/restart_spool.h"

namespace ncferry::app {

namespace {

void ShowBusy(TForm1& f) { f.StatusBar1->SetPanelText(1, FromUtf8(kBusyText)); }

}  // namespace

// The worker is made at the first call and kept, so handlers need no null check. Neither the test
// nor the creation takes a lock: call this on the window's thread.
dnc::DncWorker& TForm1::Dnc() {
    if (!dncWorker_) dncWorker_ = std::make_unique<dnc::DncWorker>(*this);
    return *dncWorker_;
}

void TForm1::BitBtn11Click() {
    StartDncRun(dnc::DncJob{}, "ncferry-gui DNC run");
}

// Takes the gate, then the NC lock, then starts the worker; a failure gives back what was taken so
// far. True means the run has started and keeps both past this call. On false the caller still
// owns whatever the job names, such as a spool file.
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
        StatusBar1->SetPanelText(1, QString::fromStdString(Dnc().Lock().Refusal()));
        return false;
    }
    BitBtn11->setEnabled(false);
    Memo1->clear();
    // Before Start: BitBtn12Click requests a stop even when nothing runs, and a request left
    // standing would meet the new run.
    Dnc().ClearStop();
    if (!Dnc().Start(job)) {
        // Nothing runs: the NC and the button are free again.
        Dnc().Lock().Release();
        State().gate.Leave();
        BitBtn11->setEnabled(true);
        StatusBar1->SetPanelText(1, FromUtf8(dnc::kNoThreadText));
        return false;
    }
    return true;
}

// Every end updates the line reached; only a restartable one stores the program and line for
// OfferDncRestart and schedules it. Once the window is closed or the worker is finishing, nothing
// is stored or asked.
void TForm1::DncRunEnded(const dnc::DncRunEnd& end) {
    DncLineReached(end.line);
    if (!end.restartable || closed_ || Dnc().Finishing()) return;
    restartProgram_ = end.programPath;
    restartLine_ = end.line;
    // After the worker's call has returned: the dialogs wait on the operator.
    QTimer::singleShot(0, this, [this] { OfferDncRestart(); });
}

namespace {

// The restart asked in the window: the restart dialog for the line and the plunge feed, an
// input box for a safe Z, message boxes for what will not do and for the preamble.
class WindowRestartAsk final : public dnc::RestartAsk {
  public:
    WindowRestartAsk(TForm1& form, const QString& shownName, std::int64_t reached)
        : form_(form),
          shownName_(shownName),
          caption_(FromUtf8(dnc::kRestartCaption)),
          dialog_(&form) {
        // Both values go in through one arg call, which fills all places in one pass: a program
        // named a%2.nc keeps its name, where chained calls would put the line number into it.
        dialog_.Label1->setText(
            FromUtf8(dnc::kRestartPrompt).arg(shownName, QString::number(reached)));
    }

    // `answer` goes both ways: its texts fill the fields, and on OK the edited texts come back
    // unchecked, since bad ones are told through Problem. On Cancel it stays as it was.
    bool AskLine(dnc::RestartAnswer& answer) override {
        dialog_.Edit1->setText(QString::fromStdString(answer.line));
        dialog_.Edit2->setText(QString::fromStdString(answer.feed));
        dialog_.Edit1->selectAll();
        dialog_.Edit1->setFocus();
        if (form_.Plat().ShowModal(dialog_) != kModalOk) return false;
        answer.line = dialog_.Edit1->text().toStdString();
        answer.feed = dialog_.Edit2->text().toStdString();
        return true;
    }
    Reply AskSafeZ(std::int64_t line, std::string& height) override {
        QString text;
        if (!form_.Plat().InputQuery(&form_, caption_, FromUtf8(dnc::kRestartSafeZPrompt).arg(line),
                                     text))
            return Reply::Cancelled;
        height = text.toStdString();
        return Reply::Given;
    }
    // The result says whether the dialogue goes on: true after a message, so another answer can be
    // tried, false for a program that cannot be read, which no other answer would cure.
    bool Problem(dnc::RestartProblem problem, const std::string& what, std::int64_t line,
                 const dnc::RestartPlan& plan) override {
        // Text the operator typed is UTF-8, as AskLine and AskSafeZ made it with toStdString. The
        // Refused texts below decode `what` from GBK instead of using this.
        const QString given = QString::fromStdString(what);
        switch (problem) {
            case dnc::RestartProblem::NotALine:
                return Say(FromUtf8(dnc::kRestartNotALine).arg(given));
            case dnc::RestartProblem::NotAFeed:
                return Say(FromUtf8(dnc::kRestartNotAFeed).arg(given));
            case dnc::RestartProblem::NotAHeight:
                return Say(FromUtf8(dnc::kRestartNotAHeight).arg(given));
            case dnc::RestartProblem::Refused:
                if (!plan.proposedLine) {
                    return Say(FromUtf8(dnc::kRestartRefusedNoLine)
                                   .arg(QString::number(line), FromGbk(what)));
                }
                return Say(FromUtf8(dnc::kRestartRefused)
                               .arg(QString::number(line), FromGbk(what),
                                    QString::number(*plan.proposedLine)));
            case dnc::RestartProblem::Unreadable:
                Failed(what);
                return false;
        }
        return false;
    }
    bool Confirm(std::int64_t line, const dnc::RestartPlan& plan, std::string_view,
                 std::size_t) override {
        const QString preamble =
            plan.preamble.empty() ? FromUtf8(dnc::kRestartNoPreamble) : FromGbk(plan.preamble);
        const QString confirm =
            FromUtf8(dnc::kRestartConfirm).arg(QString::number(line), shownName_, preamble);
        return form_.Plat().MessageBox(&form_, confirm, caption_, Platform::Buttons::OkCancel) ==
               kModalOk;
    }
    void Failed(const std::string& error) {
        Say(FromUtf8(dnc::kRestartFailed).arg(QString::fromLocal8Bit(error)));
    }

  private:
    // Said; the line is asked again.
    bool Say(const QString& text) {
        form_.Plat().MessageBox(&form_, text, caption_, Platform::Buttons::Ok);
        return true;
    }

    TForm1& form_;
    QString shownName_;
    QString caption_;
    // A member although it has a parent: it goes with this object, ahead of the form, and its
    // destructor takes it off the form's children, so it is not deleted twice.
    dnc::RestartDialog dialog_;
};

}  // namespace

void TForm1::OfferDncRestart() {
    if (closed_ || Dnc().Running() || restartProgram_.empty()) return;
    // A run that ended while the operator is asked whether to close: the answer first.
    if (askingClose_) {
        QTimer::singleShot(100, this, [this] { OfferDncRestart(); });
        return;
    }
    // Taken out before the dialogs open: they run the event loop, and a second timer firing
    // meanwhile finds the name empty and gives up instead of opening another dialog.
    const std::string programPath = std::exchange(restartProgram_, {});
    WindowRestartAsk ask(*this, QFile::decodeName(programPath.c_str()), restartLine_);
    const dnc::RestartChoice choice =
        dnc::AskRestart(programPath, {std::to_string(restartLine_), {}, {}}, ask);
    if (choice.end != dnc::RestartChoice::End::Confirmed) return;
    dnc::SpooledRestart spool;
    std::string error;
    if (!dnc::SpoolRestart(choice.program, choice.plan, spool, error)) {
        ask.Failed(error);
        return;
    }
    // The job names two files: the spool is what gets streamed, programPath the program it was
    // made from. startOffset is the byte where the restart line begins in that program.
    dnc::DncJob job;
    job.streamPath = spool.path;
    job.restartLine = choice.line;
    job.programPath = programPath;
    job.prefix = spool.prefix;
    job.startOffset = choice.plan.startOffset;
    // The run removes its spool at its end; one that never starts leaves it to us.
    if (!StartDncRun(job, "ncferry-gui DNC restart")) ::unlink(spool.path.c_str());
}

// The start button is freed at once, though the run may still be winding down; a click that early
// is turned away by StartDncRun as busy.
void TForm1::BitBtn12Click() {
    BitBtn11->setEnabled(true);
    Dnc().RequestStop();
    AppState& s = State();
    dnc::BindNormalLink(s, s.CurrentDeviceId, s.DeviceAddressText(s.CurrentDeviceId));
}

// The stream runs on the window's thread, so until StreamDnc returns the window reacts only where
// a hook lets it. Outcomes other than Completed return from the switch, so that the closing
// ReportResult(last) does not report a 0 for them.
void TForm1::BitBtn5Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    const std::uint8_t id = s.CurrentDeviceId;
    dnc::ResultCode last = 0;
    if (Plat().ExecuteOpen(this, OpenDialog1)) {
        // A remote name is proposed and asked for, though the run does not send it.
        TForm2& form2 = App().Form2();
        const std::string chosen = OpenDialog1.FileName.toStdString();
        const int slash = browser::FindLast(chosen, "/");
        // With the last slash at 7, as in /home/p/O1.nc, the name starts at 8; without a slash the
        // whole path is the name.
        const std::string base = slash < 0 ? chosen : chosen.substr(static_cast<std::size_t>(slash) + 1);
        form2.Edit1->setText(FromGbk(s.directory.RemotePath()) + QString::fromStdString(base));
        // This form is shared through the application, so the button is shown again before the
        // cancel can return.
        form2.SpeedButton1->hide();
        const int result = Plat().ShowModal(form2);
        form2.SpeedButton1->show();
        if (result == kModalCancel) return;

        StatusBar1->SetPanelText(1, FromUtf8(dnc::kDncTestRunningText));
        repaint();
        dnc::PartProgramFile file;
        if (!file.Open(chosen)) {
            Plat().MessageBox(this, FromUtf8(dnc::kFileMissingText),
                              FromUtf8(dnc::kFileErrorCaption), Platform::Buttons::Ok);
            return;
        }
        dnc::DncHooks hooks;
        hooks.stopRequested = [this] { return StopRequested(); };
        hooks.progressStart = [this](std::int64_t max) {
            ProgressBar1->setRange(0, static_cast<int>(max));
            ProgressBar1->setValue(0);
        };
        hooks.progressStep = [this] {
            // One step is a block of 246 bytes; the cap keeps the last, shorter block in range: a
            // maximum of 600 goes 246, 492, 600.
            ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 246));
        };
        hooks.progressFull = [this] { ProgressBar1->setValue(ProgressBar1->maximum()); };
        hooks.beforeAttempt = [this] { repaint(); };
        // The one hook that handles waiting events, clicks included; the repaint before each
        // attempt only draws.
        hooks.afterTaken = [this] { Plat().ProcessMessages(); };
        hooks.stoppedWhileRefused = [this] {
            StatusBar1->SetPanelText(1, FromUtf8(dnc::kDncStoppedText));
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
                StatusBar1->SetPanelText(1, FromUtf8(dnc::AbnormalText(out.abnormalCode)));
                return;
            case dnc::DncEnd::StoppedRefused:
            case dnc::DncEnd::Abandoned:
                return;
            case dnc::DncEnd::ReadError:
            case dnc::DncEnd::TooLarge:
                Plat().MessageBox(this,
                                  FromUtf8(out.end == dnc::DncEnd::TooLarge ? dnc::kFileTooLargeText
                                                                            : dnc::ReadErrorText(out)),
                                  FromUtf8(dnc::kFileErrorCaption), Platform::Buttons::Ok);
                return;
        }
    }
    ReportResult(last);
}

void TForm1::BitBtn3Click() {
    OperationTicket ticket(*this);
    if (!ticket.Entered()) return ticket.ShowRefusal();
    AppState& s = State();
    // The reply goes into the shared s.NCState, so a query that succeeds shows nothing here; only
    // a nonzero code is reported.
    const dnc::ResultCode code = dnc::QueryNCState(s.files, s.CurrentDeviceId, s.NCState);
    if (code != 0) ReportResult(code);
}

void TForm1::Button2Click() {
    // Counted up before the datagram is built, so a failed send uses up its number too;
    // Button3Click shows the latest one.
    ++testFrameNumber_;
    const auto datagram = dnc::TestDatagram(testFrameNumber_);
    if (!IdUDPClient1.Socket().Send(datagram)) Plat().ErrorBox(this, QString::fromStdString(IdUDPClient1.Socket().Error()));
}

void TForm1::Button3Click() {
    const long n = IdUDPClient1.Socket().Receive(dnc::kTestReceiveTimeoutMs);
    // An empty document still counts one character, its closing paragraph mark, hence the 1 taken
    // off. Clearing comes before the new line goes in, so that line stays visible.
    if (Memo1->document()->characterCount() - 1 > static_cast<int>(dnc::kDiagnosticMemoLimit)) Memo1->clear();
    if (n < 0) {
        AddMemoLine(QString::fromStdString(IdUDPClient1.Socket().Error()));
        return;
    }
    AddMemoLine(FromUtf8(dnc::TestReceiveLine(n, testFrameNumber_)));
}

void TForm1::BitBtn6Click() {
    AddMemoLine(QString::number(dnc::MillisecondClock()));
}

}  // namespace ncferry::app
