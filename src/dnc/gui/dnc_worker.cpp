#include "dnc/gui/dnc_worker.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QThread>
#include <chrono>
#include <system_error>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "browser/gui/window_progress.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_link.h"
#include "fileservice/gbk.h"

namespace ncferry::dnc {

namespace {
// The echo of a long program is dropped whenever it grows past this many characters.
constexpr qsizetype kMemoLimit = 1048576;
}  // namespace

DncWorker::DncWorker(app::TForm1& form)
    : form_(form),
      calls_(new WindowCalls(&form)),
      starter_([](std::function<void()> fn) { return std::thread(std::move(fn)); }) {}

DncWorker::~DncWorker() { Finish(); }

bool DncWorker::Start() {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();  // the last run has ended; reap it
    abandon_.store(false);
    running_.store(true);
    try {
        thread_ = starter_([this] { Run(); });
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void DncWorker::Finish(const std::function<bool()>& closeAnyway) {
    using Clock = std::chrono::steady_clock;
    if (running_.load()) {
        // The stop button's work: the abort block next, the normal settings at once.
        app::AppState& s = form_.State();
        stop_.store(true);
        BindNormalLink(s, s.CurrentDeviceId, s.DeviceAddressText(s.CurrentDeviceId));
        const auto bound = std::chrono::milliseconds(NormalExchangeBoundMs(s));
        auto deadline = Clock::now() + bound;
        while (running_.load()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (abandon_.load() || !running_.load() || Clock::now() < deadline) continue;
            if (!closeAnyway || closeAnyway()) {
                // The exchange under way ends at its next failure, a refused abort block at
                // the next refusal.
                abandon_.store(true);
                s.engine.SetRetryCount(0);
            } else {
                deadline = Clock::now() + bound;
            }
        }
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
            // A two-byte character or a CR LF cut by a block boundary waits for the rest.
            std::string carry;
            const auto show = [&](std::size_t bytes) {
                if (bytes == 0) return;
                QString shown = app::FromGbk(std::string_view(carry).substr(0, bytes));
                carry.erase(0, bytes);
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                OnWindow([&] {
                    QPlainTextEdit* memo = form_.Memo1;
                    if (memo->document()->characterCount() - 1 > kMemoLimit) memo->clear();
                    // At the caret, in place of any selection; the caret follows.
                    memo->insertPlainText(shown);
                });
            };
            DncHooks hooks;
            hooks.stopRequested = [this] { return stop_.load(); };
            hooks.abandonRequested = [this] { return abandon_.load(); };
            hooks.echo = [&](std::string_view text) {
                carry.append(text);
                show(fileservice::GbkShowablePrefix(carry));
            };
            hooks.progressStart = [&](std::int64_t max) {
                OnWindow([&] {
                    app::StartProgress(form_.ProgressBar1, max,
                                       static_cast<int>(fileservice::kBlockDataSize));
                });
            };
            hooks.progressStep = [&] { OnWindow([&] { app::StepProgress(form_.ProgressBar1); }); };
            hooks.progressFull = [&] { OnWindow([&] { app::FillProgress(form_.ProgressBar1); }); };
            hooks.stoppedWhileRefused = [&] {
                OnWindow([&] { form_.StatusBar1->SetPanelText(1, app::FromUtf8(kDncStoppedText)); });
            };
            const DncOutcome out = StreamDnc(s.files, s.NCState, id, file, hooks, {});
            if (!carry.empty()) show(carry.size());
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

    // The ending, whichever way the run went. The NC is free before the result is shown, so
    // that no click in between can put its own text over it.
    readDevice();
    BindNormalLink(s, id, address);
    lock_.Release();
    s.gate.Leave();
    OnWindow([&] {
        if (!abnormal) form_.ReportResult(last);
        stop_.store(false);
        form_.BitBtn11->setEnabled(true);
    });
    running_.store(false);
}

}  // namespace ncferry::dnc
