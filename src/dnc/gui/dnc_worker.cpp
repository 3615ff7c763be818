#include "dnc/gui/dnc_worker.h"

#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/gbk_text.h"
#include "app/window_record.h"
#include "browser/gui/window_progress.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_link.h"
#include "dnc/gui/echo_batch.h"
#include "dnc/run_progress.h"
#include "fileservice/gbk.h"

namespace ncferry::dnc {

namespace {

using Clock = std::chrono::steady_clock;

// Hand-overs of the batch to the window.
constexpr auto kWindowInterval = std::chrono::milliseconds(50);
// Changes of the progress text in panel 1.
constexpr auto kTextInterval = std::chrono::milliseconds(100);

// CPU time of the calling thread.
std::int64_t ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// What changed for the window since the last hand-over.
struct WindowBatch {
    std::optional<std::int64_t> progressMax;  // the bar starts over
    std::int64_t steps = 0;
    bool progressFull = false;
    EchoBatch echo;
    std::optional<QString> panel1;
    QString toolTip;
    // For the toolpath preview: the program of the run, and the line the NC got to.
    std::optional<std::string> program;
    std::optional<std::int64_t> lineReached;

    bool Empty() const {
        return !progressMax && steps == 0 && !progressFull && echo.Empty() && !panel1 &&
               !program && !lineReached;
    }
};

void ApplyBatch(app::TForm1& form, const WindowBatch& batch) {
    if (batch.progressMax) {
        app::StartProgress(form.ProgressBar1, *batch.progressMax,
                           static_cast<int>(fileservice::kBlockDataSize));
    }
    if (batch.steps > 0) app::StepProgress(form.ProgressBar1, batch.steps);
    if (batch.progressFull) app::FillProgress(form.ProgressBar1);
    batch.echo.InsertInto(form.Memo1);
    if (batch.panel1) {
        form.StatusBar1->SetPanelText(1, *batch.panel1);
        form.StatusBar1->SetPanelToolTip(1, batch.toolTip);
    }
    if (batch.program) form.DncPreviewProgram(*batch.program);
    if (batch.lineReached) form.DncLineReached(*batch.lineReached);
}

// The window's side of a run: what changed since the last hand-over, handed over at most
// every 50 ms. A batch is posted, so the stream need not wait while the window inserts the
// echo; the next one waits until it has run. Call hands the batch over together with what
// must show at once, and waits. Calls and posts run in order, so the window sees the changes
// in the order they were made.
//
// Inserting the echo costs the window's thread per line, and Qt does more of that work after
// the insert. The echo goes only while the window's thread has spent at most a twentieth of
// the run's time (the bar and panel 1 go regardless): on two cores, the NC's and the
// worker's turns wait for a window thread that inserts more. A fast stream's echo then
// comes in larger batches, and the text that the memo's limit would clear within a batch is
// never inserted. An NC that machines as it takes blocks never comes near the share.
// A batch that has taken in a few memos' worth goes in any case, which bounds the block
// lengths it keeps.
class WindowFeed {
public:
    WindowFeed(app::TForm1& form, WindowCalls& calls) : form_(form), calls_(calls) {}

    WindowBatch& Batch() { return batch_; }
    bool Due() const { return Clock::now() - last_ >= kWindowInterval && !posted_.load(); }
    // The next Due() comes at once.
    void Hurry() { last_ = Clock::now() - kWindowInterval; }
    // Panel 1 changes ten times a second at most, counted on the window's side however late
    // the posts run there.
    bool TextDue() const { return SteadyMs() - textShownMs_.load() >= kTextInterval.count(); }
    // On the window's thread: panel 1 changed.
    void TextShown() { textShownMs_.store(SteadyMs()); }

    void Post() {
        WindowBatch b;
        const bool withinShare =
            windowCpuMs_.load() * kWindowShare <= SteadyMs() - windowStartMs_.load();
        // Held back no further than a few memos' worth: inserting it costs one memo at most.
        if (withinShare || batch_.echo.Added() >= kEchoHeldChars) {
            b = std::move(batch_);
            batch_ = WindowBatch();
        } else {
            // The echo stays for a later batch.
            b.progressMax = std::exchange(batch_.progressMax, std::nullopt);
            b.steps = std::exchange(batch_.steps, 0);
            b.progressFull = std::exchange(batch_.progressFull, false);
            b.panel1 = std::exchange(batch_.panel1, std::nullopt);
            b.toolTip = std::move(batch_.toolTip);
            b.program = std::exchange(batch_.program, std::nullopt);
            b.lineReached = std::exchange(batch_.lineReached, std::nullopt);
        }
        if (b.Empty()) return;
        posted_.store(true);
        calls_.Post([this, b = std::move(b)] {
            Apply(b);
            posted_.store(false);
        });
        last_ = Clock::now();
    }
    void Call(const std::function<void()>& fn) {
        calls_.Call([&] {
            Apply(batch_);
            if (fn) fn();
        });
        batch_ = WindowBatch();
        last_ = Clock::now();
    }

private:
    void Apply(const WindowBatch& b) {
        if (windowCpuStartMs_ < 0) {
            windowCpuStartMs_ = ThreadCpuMs();
            windowStartMs_.store(SteadyMs());
        }
        ApplyBatch(form_, b);
        if (b.panel1) TextShown();
        windowCpuMs_.store(ThreadCpuMs() - windowCpuStartMs_);
    }

    static constexpr std::int64_t kWindowShare = 20;
    static constexpr qsizetype kEchoHeldChars = 4 * kMemoLimit;

    app::TForm1& form_;
    WindowCalls& calls_;
    WindowBatch batch_;
    Clock::time_point last_ = Clock::now();
    std::atomic<bool> posted_{false};
    std::atomic<std::int64_t> textShownMs_{SteadyMs()};
    // From the first hand-over on: the time of the window's thread, and the time passed.
    std::int64_t windowCpuStartMs_ = -1;  // the window's thread only
    std::atomic<std::int64_t> windowStartMs_{0};
    std::atomic<std::int64_t> windowCpuMs_{0};
};

// A block's text for the memo, its CR LF and lone CR as LF, into `shown`. Part programs are
// mostly ASCII, which needs no code page: its lines are widened straight into the text, a run
// between CRs at a time, into the room `shown` kept from the block before (this runs for every
// block, and a conversion, two replaces and an allocation each cost more than the block's
// exchange).
void EchoText(std::string_view gbk, QString& shown) {
    unsigned char any = 0;
    for (const char c : gbk) any |= static_cast<unsigned char>(c);
    if (any >= 0x80) {
        shown = app::FromGbk(gbk);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return;
    }
    shown.resize(static_cast<qsizetype>(gbk.size()));
    QChar* out = shown.data();
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto* cr =
            static_cast<const char*>(std::memchr(gbk.data() + i, '\r', gbk.size() - i));
        const std::size_t end = cr ? static_cast<std::size_t>(cr - gbk.data()) : gbk.size();
        for (; i < end; ++i)
            *out++ = QChar(static_cast<char16_t>(static_cast<unsigned char>(gbk[i])));
        if (i == gbk.size()) break;
        *out++ = QLatin1Char('\n');
        i += i + 1 < gbk.size() && gbk[i + 1] == '\n' ? 2 : 1;
    }
    shown.truncate(out - shown.data());
}

// What the window shows of a run: the batch for the feed, the alarm at once, the log records
// of the NC the window worked with as the run began.
class WindowRunView final : public DncRunView {
  public:
    WindowRunView(app::TForm1& form, WindowFeed& feed, const app::RecordTarget& target,
                  const std::atomic<bool>& stop, const std::atomic<bool>& abandon,
                  const std::string& program)
        : form_(form),
          feed_(feed),
          batch_(feed.Batch()),
          stats_(form.State().linkStats),
          target_(target),
          stop_(stop),
          abandon_(abandon),
          program_(program) {}

    void SetRun(DncRun& run) { run_ = &run; }
    // The rest of the echo, once the stream has ended.
    void EchoRest() {
        if (!carry_.empty()) Show(carry_.size());
    }

    bool StopRequested() override { return stop_.load(); }
    bool AbandonRequested() override { return abandon_.load(); }
    void Opened() override { batch_.program = program_; }
    void Streaming(std::int64_t totalSize) override {
        batch_.progressMax = totalSize;
        streaming_ = true;
    }
    void Taken() override { ++batch_.steps; }
    void Full() override { batch_.progressFull = true; }
    void Echo(std::string_view text) override {
        // A two-byte character or a CR LF cut by a block boundary waits for the rest.
        carry_.append(text);
        Show(fileservice::GbkShowablePrefix(carry_));
    }
    // Called before every attempt: the batch goes over when it is due.
    void BeforeAttempt() override {
        if (!feed_.Due()) return;
        if (streaming_ && !stoppedShown_ && !run_->Alarmed() && feed_.TextDue()) {
            batch_.panel1 = ProgressText();
            batch_.lineReached = run_->Line();
            batch_.toolTip = QString::fromStdString(stats_.Summary());
        }
        feed_.Post();
    }
    void StoppedWhileRefused() override {
        if (!stoppedShown_) feed_.Hurry();
        stoppedShown_ = true;
        if (!run_->Alarmed()) batch_.panel1 = app::FromUtf8(kDncStoppedText);
        batch_.toolTip = QString::fromStdString(stats_.Summary());
        BeforeAttempt();
    }
    // The stall alarm shows at once, in red, and goes when blocks flow again.
    void Alarm(Stall kind, bool raised, std::int64_t line, std::int64_t afterMs) override {
        const QString alarm = QString::fromStdString(DncAlarmText(kind, afterMs, line));
        const QString shown = stoppedShown_ ? app::FromUtf8(kDncStoppedText) : ProgressText();
        const QString tip = QString::fromStdString(stats_.Summary());
        const bool alarmed = run_->Alarmed();
        feed_.Call([&] {
            if (raised) {
                form_.StatusBar1->SetPanelAlarm(1, alarm);
            } else if (!alarmed) {
                form_.StatusBar1->SetPanelText(1, shown);
            }
            form_.StatusBar1->SetPanelToolTip(1, tip);
            feed_.TextShown();
        });
    }
    void AlarmCommandFailed(const std::string& error) override {
        std::fprintf(stderr, "ncferry-gui: on-stall: the command could not be started: %s\n",
                     error.c_str());
    }
    void Record(const translog::RecordStart& start, const DncRecord& record) override {
        app::WriteRecord(target_, start, stats_, record);
    }

  private:
    QString ProgressText() {
        return QString::fromStdString(
            DncProgressText(run_->Blocks(), run_->BytesTaken(), run_->Line(), run_->ElapsedMs()));
    }
    void Show(std::size_t bytes) {
        if (bytes == 0) return;
        EchoText(std::string_view(carry_).substr(0, bytes), shown_);
        carry_.erase(0, bytes);
        if (!shown_.isEmpty()) batch_.echo.Add(shown_);
    }

    app::TForm1& form_;
    WindowFeed& feed_;
    WindowBatch& batch_;
    protocol::LinkStats& stats_;
    const app::RecordTarget& target_;
    const std::atomic<bool>& stop_;
    const std::atomic<bool>& abandon_;
    const std::string& program_;
    DncRun* run_ = nullptr;
    std::string carry_;
    QString shown_;  // the last block's text, its room kept for the next
    bool streaming_ = false;
    bool stoppedShown_ = false;
};

}  // namespace

DncWorker::DncWorker(app::TForm1& form)
    : form_(form),
      calls_(new WindowCalls(&form)),
      starter_([](std::function<void()> fn) { return std::thread(std::move(fn)); }) {}

DncWorker::~DncWorker() { Finish(); }

bool DncWorker::Start(DncJob job) {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();  // the last run has ended; reap it
    abandon_.store(false);
    finishing_ = false;
    job_ = std::move(job);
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
    if (running_.load()) {
        finishing_ = true;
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
    app::RecordTarget target;
    DncRunSettings settings;
    OnWindow([&] {
        id = s.CurrentDeviceId;
        address = s.DeviceAddressText(id);
        target = app::CurrentTarget(s);
        settings.stall = {s.settings.stallAfterMs, s.settings.idleAfterMs};
        settings.onStall = s.settings.onStall;
    });
    settings.nc.nc = target.address;
    settings.nc.port = target.port.value_or(0);
    settings.nc.deviceId = target.deviceId;
    BindDncLink(s, id, address, kDncRetries);

    WindowFeed feed(form_, *calls_);
    bool chosen = !job_.streamPath.empty();
    if (!chosen) {
        OnWindow([&] {
            chosen = form_.Plat().ExecuteOpen(&form_, form_.OpenDialog1);
            job_.streamPath = form_.OpenDialog1.FileName.toStdString();
        });
    }
    ResultCode last = 0;
    bool abnormal = false;
    // Panel 1's last word when the operator stopped the run; empty: the result code's text.
    QString stoppedText;
    DncRunEnd end;
    std::optional<bool> undoWas;
    if (chosen) {
        const translog::RecordStart recordStart = app::BeginRecord(s.linkStats);
        OnWindow([&] {
            form_.StatusBar1->SetPanelText(1, app::FromUtf8(kDncRunningText));
            // The echo keeps no undo steps: they would hold a second copy of the program.
            undoWas = form_.Memo1->document()->isUndoRedoEnabled();
            form_.Memo1->document()->setUndoRedoEnabled(false);
        });
        feed.TextShown();

        WindowRunView view(form_, feed, target, stop_, abandon_, job_.Program());
        DncRun run(s.files, s.NCState, id, s.linkStats, settings, job_, view);
        view.SetRun(run);
        const DncEnding ending = run.Run(recordStart);
        view.EchoRest();
        last = ending.code.value_or(0);
        end.programPath = job_.Program();
        end.line = ending.line;
        end.restartable = ending.restartable;
        // The operator's stop is what happened, whatever the NC answered to it.
        if (ending.stopped) {
            stoppedText =
                QString::fromStdString(DncStoppedAtText(ending.line, ending.code.value_or(0)));
        }
        abnormal = ending.abnormal;
        if (abnormal)
            feed.Call([&] { form_.StatusBar1->SetPanelText(1, app::FromUtf8(ending.text)); });
        if (!ending.opened || ending.localFile) {
            feed.Call([&] {
                form_.Plat().MessageBox(&form_, app::FromUtf8(ending.text),
                                        app::FromUtf8(kFileErrorCaption),
                                        app::Platform::Buttons::Ok);
            });
        }
        // The restart's spool has served.
        if (job_.Restart()) ::unlink(job_.streamPath.c_str());
    }

    // The ending, whichever way the run went. The NC is free before the result is shown, so
    // that no click in between can put its own text over it.
    OnWindow([&] {
        id = s.CurrentDeviceId;
        address = s.DeviceAddressText(id);
    });
    BindNormalLink(s, id, address);
    lock_.Release();
    s.gate.Leave();
    // With the last of the echo and the bar: the final state is exact.
    feed.Call([&] {
        if (undoWas) form_.Memo1->document()->setUndoRedoEnabled(*undoWas);
        // The run is over before its result shows: the window reads the link's counts again.
        running_.store(false);
        if (!stoppedText.isEmpty()) {
            form_.StatusBar1->SetPanelText(1, stoppedText);
        } else if (!abnormal) {
            form_.ReportResult(last);
        }
        stop_.store(false);
        form_.BitBtn11->setEnabled(true);
        form_.DncRunEnded(end);
    });
    // Nothing of the worker is touched past this point: the window may start the next run.
}

}  // namespace ncferry::dnc
