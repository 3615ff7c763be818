#include "dnc/gui/dnc_worker.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QThread>
#include <chrono>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_link.h"
#include "fileservice/gbk.h"

namespace ncferry::dnc {

namespace {
// The echo of a long program is dropped whenever it grows past this many characters.
constexpr qsizetype kMemoLimit = 1048576;
}  // namespace

DncWorker::DncWorker(app::TForm1& form) : form_(form), calls_(new WindowCalls(&form)) {}

DncWorker::~DncWorker() { Finish(); }

bool DncWorker::Start() {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();  // the last run has ended; reap it
    running_.store(true);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DncWorker::Finish() {
    stop_.store(true);
    while (running_.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable()) thread_.join();
}

void DncWorker::OnWindow(const std::function<void()>& fn) { calls_->Call(fn); }

void DncWorker::Run() {
    app::AppState& s = form_.State();
    std::uint8_t id = 0;
    std::string address;
    auto readDevice = [&] {
        OnWindow([&] {
            id = s.CurrentDeviceId;
            address = s.DeviceAddressText(id);
        });
    };
    readDevice();
    BindDncLink(s, id, address, kDncRetries);

    ResultCode last = 0;
    bool abnormal = false;
    bool chosen = false;
    QString path;
    OnWindow([&] {
        chosen = form_.Plat().ExecuteOpen(&form_, form_.OpenDialog1);
        path = form_.OpenDialog1.FileName;
    });
    if (chosen) {
        OnWindow([&] { form_.StatusBar1->SetPanelText(1, app::FromUtf8(kDncRunningText)); });
        PartProgramFile file;
        if (!file.Open(path.toStdString())) {
            OnWindow([&] {
                form_.Plat().MessageBox(&form_, app::FromUtf8(kFileMissingText),
                                        app::FromUtf8(kFileErrorCaption), app::Platform::Buttons::Ok);
            });
        } else {
            std::string carry;  // a two-byte character cut by a block boundary
            DncHooks hooks;
            hooks.stopRequested = [this] { return stop_.load(); };
            hooks.echo = [&](std::string_view text) {
                carry.append(text);
                const std::size_t whole = fileservice::GbkWholeCharsPrefix(carry);
                QString shown = app::FromGbk(std::string_view(carry).substr(0, whole));
                carry.erase(0, whole);
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                OnWindow([&] {
                    QPlainTextEdit* memo = form_.Memo1;
                    if (memo->document()->characterCount() - 1 > kMemoLimit) memo->clear();
                    // At the caret, in place of any selection; the caret follows.
                    memo->insertPlainText(shown);
                });
            };
            hooks.progressStart = [&](std::int64_t max) {
                OnWindow([&] {
                    form_.ProgressBar1->setRange(0, static_cast<int>(max));
                    form_.ProgressBar1->setValue(0);
                });
            };
            hooks.progressStep = [&] {
                OnWindow([&] {
                    QProgressBar* bar = form_.ProgressBar1;
                    bar->setValue(std::min(bar->maximum(), bar->value() + 246));
                });
            };
            hooks.progressFull = [&] {
                OnWindow([&] { form_.ProgressBar1->setValue(form_.ProgressBar1->maximum()); });
            };
            hooks.stoppedWhileRefused = [&] {
                OnWindow([&] { form_.StatusBar1->SetPanelText(1, app::FromUtf8(kDncStoppedText)); });
            };
            const DncOutcome out = StreamDnc(s.files, s.NCState, id, file, hooks, {});
            last = out.code;
            switch (out.end) {
                case DncEnd::Abnormal:
                    abnormal = true;
                    OnWindow([&] {
                        form_.StatusBar1->SetPanelText(
                            1, app::FromUtf8(AbnormalText(out.abnormalCode)));
                    });
                    break;
                case DncEnd::ReadError:
                case DncEnd::TooLarge:
                    OnWindow([&] {
                        form_.Plat().MessageBox(
                            &form_,
                            app::FromUtf8(out.end == DncEnd::TooLarge ? kFileTooLargeText
                                                                      : kFileUnreadableText),
                            app::FromUtf8(kFileErrorCaption), app::Platform::Buttons::Ok);
                    });
                    break;
                default:
                    break;
            }
        }
    }

    // The ending, whichever way the run went.
    OnWindow([&] {
        if (!abnormal) form_.ReportResult(last);
        stop_.store(false);
        form_.BitBtn11->setEnabled(true);
    });
    readDevice();
    BindNormalLink(s, id, address);
    s.gate.Leave();
    running_.store(false);
}

}  // namespace ncferry::dnc
