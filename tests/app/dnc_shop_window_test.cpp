// DNC a shop can trust, through the window against the simulated NC: the DNC buttons shown on
// request, the run's progress in panel 1 and its batched echo, the restart of a broken-off
// run, the stall alarm, and the transfer log records of the window's operations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QImage>
#include <QProgressBar>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "app_support.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/restart_dialog.h"
#include "dnc/restart.h"
#include "fileservice/sha256.h"
#include "gcode/gui/preview_window.h"
#include "nc_window.h"
#include "scoped_env.h"
#include "support/sim_process.h"
#include "translog/log_reader.h"

namespace ncferry::app::testing {
namespace {

using Clock = std::chrono::steady_clock;
const QString kOk = QStringLiteral("Operation Successful");

// A transfer log and a temporary folder of the test's own, so its records and the restart's
// spool files are the only ones there. Made before the window, gone after it.
struct OwnFolders {
    TempDir dir;
    ScopedEnv log{"NCFERRY_LOG", (dir / "transfers.jsonl").string()};
    ScopedEnv tmp{"TMPDIR", dir.Path().string()};

    std::vector<translog::Record> Records(const std::string& operation = {}) const {
        std::vector<translog::Record> out;
        for (auto& r : translog::ReadLog((dir / "transfers.jsonl").string()).records) {
            if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
        }
        return out;
    }
    // Restart spools left in the temporary folder.
    int Spools() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            if (e.path().filename().string().rfind("ncferry-gui-restart-", 0) == 0) ++n;
        }
        return n;
    }
};

// The window on the simulated NC (device 1 over UDP), with a settings file of `settings`
// beside its device table when given.
struct ShopWindow {
    explicit ShopWindow(std::vector<std::string> simArgs, const std::string& settings = {},
                        bool shown = false) {
        fs::create_directories(root);
        std::vector<std::string> args = {"--udp", "127.0.0.1:0", "--root", root.string(),
                                         "--dnc-out", dncOut.string()};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<ncferry::testing::SimProcess>(args);
        w = std::make_unique<Window>(std::vector<std::pair<int, std::string>>{}, sim->UdpPort());
        WriteBytes(w->TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
        if (!settings.empty()) WriteBytes(w->dir / "ncferry-gui.conf", settings);
        w->Start();
        if (shown) Form().show();
        QCoreApplication::processEvents();
        w->platform.shown.clear();
    }
    TForm1& Form() { return w->app->Form1(); }
    ScriptedPlatform& Platform() { return w->platform; }
    QString Panel1() { return Form().StatusBar1->PanelText(1); }
    std::string Program(const std::string& name, const std::string& text) {
        const fs::path path = w->dir / name;
        WriteBytes(path, text);
        return path.string();
    }
    // Chooses the program in the file dialog and clicks start.
    void Start(const std::string& path) {
        Platform().fileAnswers.push_back(QString::fromStdString(path));
        Form().BitBtn11->click();
    }
    bool AwaitEnd() {
        return PumpUntil([&] { return !Form().Dnc().Running(); });
    }
    std::string Taken() const { return ReadBytes(dncOut); }

    TempDir tmp;
    fs::path root = tmp / "nc";
    fs::path dncOut = tmp / "taken.nc";
    std::unique_ptr<ncferry::testing::SimProcess> sim;
    std::unique_ptr<Window> w;
};

// Pixels of status panel 1 as the screen shows it that are plainly red: the alarm's text.
int RedPixels(TForm1& f) {
    QCoreApplication::processEvents();
    const QImage image = f.StatusBar1->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 300; x < image.width(); ++x) {  // right of panel 0
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    }
    return red;
}

// Every change of panel 1: its text and whether it showed as an alarm.
struct PanelLog {
    explicit PanelLog(TForm1& f) {
        QObject::connect(f.StatusBar1, &StatusBar::PanelChanged, f.StatusBar1, [this, &f](int panel) {
            if (panel != 1) return;
            texts.push_back(f.StatusBar1->PanelText(1));
            alarmed.push_back(f.StatusBar1->PanelAlarmed(1));
            at.push_back(Clock::now());
        });
    }
    std::vector<QString> texts;
    std::vector<bool> alarmed;
    std::vector<Clock::time_point> at;
};

// What the NC receives of a stream the worker sends: a leading "%" goes as CR.
std::string AsSent(std::string text) {
    if (!text.empty() && text[0] == '%') text[0] = '\r';
    return text;
}

// A paced NC may answer "not taken" to the last block, which counts as taken all the same
// (its reply is not examined): the NC's file holds the stream, or all of it but that block.
void ExpectTakenAllButTheLastBlock(const std::string& taken, const std::string& sent) {
    const std::size_t lastBlock = sent.empty() ? 0 : (sent.size() - 1) / 246 * 246;
    EXPECT_GE(taken.size(), lastBlock);
    EXPECT_EQ(taken, sent.substr(0, taken.size()));
}

// The echo of it in Memo1.
QString AsEchoed(const std::string& text) {
    QString shown = QString::fromLatin1(AsSent(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "N" + std::to_string(i) + " G01 X" + std::to_string(i) + ".5\r\n";
    return text;
}

const std::vector<QWidget*> DncControls(TForm1& f) {
    return {f.BitBtn11, f.BitBtn12, f.BitBtn5, f.BitBtn3, f.BitBtn6, f.Button2, f.Button3};
}

// ---- The buttons ---------------------------------------------------------------------------

struct ShownCase {
    const char* name;
    bool option;           // --dnc
    std::string settings;  // ncferry-gui.conf; empty: none
    bool shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class DncShopButtons : public ::testing::TestWithParam<ShownCase> {};

// The seven DNC and diagnostics controls show only when asked for. Hidden, they keep the
// design's places (over Memo1, where they never showed); shown, they take a strip of their own
// under the bottom row, the window grows by it, and they cover nothing: no control, no caption
// of theirs cut. Everything else stays where it was; the bars stay docked at the bottom.
TEST_P(DncShopButtons, ShowOnlyWhenAskedFor) {
    const ShownCase& c = GetParam();
    Window plain;
    plain.Start();
    Window asked;
    asked.options.dnc = c.option;
    if (!c.settings.empty()) WriteBytes(asked.dir / "ncferry-gui.conf", c.settings);
    asked.Start();
    TForm1& a = plain.app->Form1();
    TForm1& b = asked.app->Form1();
    a.show();
    b.show();
    QCoreApplication::processEvents();

    const auto controls = DncControls(b);
    for (QWidget* w : controls) EXPECT_EQ(w->isVisible(), c.shown);
    for (QWidget* w : DncControls(a)) EXPECT_FALSE(w->isVisible());
    const QObjectList& left = a.children();
    const QObjectList& right = b.children();
    ASSERT_EQ(left.size(), right.size());
    for (qsizetype i = 0; i < left.size(); ++i) {
        auto* l = qobject_cast<QWidget*>(left[i]);
        auto* r = qobject_cast<QWidget*>(right[i]);
        ASSERT_EQ(l == nullptr, r == nullptr);
        if (!l || l->isWindow()) continue;
        const bool dncControl = std::find(controls.begin(), controls.end(), r) != controls.end();
        if (dncControl) continue;
        EXPECT_EQ(l->isVisible(), r->isVisible()) << i;
        if (r == b.StatusBar1) {
            EXPECT_EQ(r->geometry().bottom(), b.height() - 1);
        } else if (r == b.ProgressBar1 && c.shown) {
            EXPECT_EQ(r->geometry(), l->geometry().translated(0, b.height() - a.height()));
        } else {
            EXPECT_EQ(l->geometry(), r->geometry()) << i;
        }
    }
    if (!c.shown) {
        EXPECT_EQ(b.size(), a.size());
        EXPECT_EQ(b.BitBtn11->geometry(), QRect(572, 586, 84, 23));
        EXPECT_EQ(b.BitBtn12->geometry(), QRect(673, 586, 75, 23));
        EXPECT_EQ(b.Button2->geometry(), QRect(632, 262, 75, 25));
        EXPECT_EQ(b.BitBtn3->geometry(), QRect(529, 345, 87, 25));
        return;
    }
    EXPECT_GT(b.height(), a.height());
    for (QWidget* w : controls) {
        SCOPED_TRACE(static_cast<QPushButton*>(w)->text().toStdString());
        EXPECT_FALSE(w->geometry().intersects(b.Memo1->geometry()));
        EXPECT_TRUE(b.rect().contains(w->geometry()));
        EXPECT_GE(w->width(), w->sizeHint().width());
        for (QObject* o : b.children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other == w || other->isWindow() || !other->isVisible()) continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << other->metaObject()->className() << " at " << other->x() << "," << other->y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shop, DncShopButtons,
    ::testing::Values(ShownCase{"Default", false, {}, false}, ShownCase{"Option", true, {}, true},
                      ShownCase{"SettingsFile", false, "# the shop's set-up\ndnc = on\n", true},
                      ShownCase{"SettingsFileOff", false, "dnc = off\nstall-after = 5\n", false},
                      ShownCase{"OptionWinsOverOff", true, "dnc = off\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Progress and echo ---------------------------------------------------------------------

// Panel 1 says how far the run is, at most ten times a second; the echo in Memo1 and what the
// NC takes are the program as before.
TEST(DncShopProgress, Panel1ShowsBlocksBytesLineAndTime) {
    OwnFolders own;
    ShopWindow d({"--dnc-pace", "40"});
    const std::string text = "%\r\nO0001\r\n" + Lines(1, 300) + "M30\r\n";
    PanelLog panel(d.Form());
    const auto start = Clock::now();
    d.Start(d.Program("P.NC", text));
    ASSERT_TRUE(d.AwaitEnd());
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

    ExpectTakenAllButTheLastBlock(d.Taken(), AsSent(text));
    EXPECT_EQ(d.Form().Memo1->toPlainText(), AsEchoed(text));
    EXPECT_EQ(d.Panel1(), kOk);
    EXPECT_EQ(d.Form().ProgressBar1->value(), static_cast<int>(text.size()));

    // The running text first, then the progress, then the result.
    ASSERT_GE(panel.texts.size(), 3u);
    EXPECT_EQ(panel.texts.front(), FromUtf8(dnc::kDncRunningText));
    EXPECT_EQ(panel.texts.back(), kOk);
    const QRegularExpression form(
        QStringLiteral("^DNC: ([\\d,]+) blocks?, ([\\d,]+) bytes?, line ([\\d,]+), (\\d+):(\\d\\d)$"));
    int progress = 0;
    for (std::size_t i = 1; i + 1 < panel.texts.size(); ++i) {
        const auto m = form.match(panel.texts[i]);
        ASSERT_TRUE(m.hasMatch()) << panel.texts[i].toStdString();
        ++progress;
        const long blocks = m.captured(1).remove(QLatin1Char(',')).toLong();
        const long bytes = m.captured(2).remove(QLatin1Char(',')).toLong();
        const long line = m.captured(3).remove(QLatin1Char(',')).toLong();
        EXPECT_EQ(bytes, std::min<long>(blocks * 246, static_cast<long>(text.size())));
        EXPECT_EQ(line, dnc::LineAtOffset(text, static_cast<std::size_t>(bytes)));
        if (i > 1) {
            EXPECT_GE(panel.at[i] - panel.at[i - 1], std::chrono::milliseconds(95));
        }
    }
    // About 25 blocks at 40 ms each: several updates, never more than ten a second.
    EXPECT_GE(progress, 3);
    EXPECT_LE(progress, elapsedMs / 100 + 1);
    EXPECT_TRUE(d.Form().StatusBar1->PanelToolTip(1).startsWith(QStringLiteral("link: requests ")));
}

// The worker hands the echo and the bar over in batches, not block by block, and the end
// leaves them exact.
TEST(DncShopProgress, EchoAndBarGoOverInBatches) {
    OwnFolders own;
    ShopWindow d({});
    std::string text = Lines(1, 12000);  // about 1,200 blocks
    int barChanges = 0;
    int memoChanges = 0;
    QObject::connect(d.Form().ProgressBar1, &QProgressBar::valueChanged, [&] { ++barChanges; });
    QObject::connect(d.Form().Memo1, &QPlainTextEdit::textChanged, [&] { ++memoChanges; });
    const auto start = Clock::now();
    d.Start(d.Program("B.NC", text));
    ASSERT_TRUE(d.AwaitEnd());
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(d.Form().Memo1->toPlainText(), AsEchoed(text));
    EXPECT_EQ(d.Form().ProgressBar1->value(), d.Form().ProgressBar1->maximum());
    EXPECT_EQ(d.Taken(), text);
    // One hand-over per 50 ms and one at the end at most (the start clears the memo).
    EXPECT_LE(barChanges, elapsedMs / 50 + 3);
    EXPECT_LE(memoChanges, elapsedMs / 50 + 3);
}

// An open preview follows the run: it draws the run's program, with the part the NC took as
// sent, and the echo in Memo1 does not replace the drawing.
TEST(DncShopProgress, PreviewDrawsTheRunsProgramAndItsSentPart) {
    ShopWindow d({"--dnc-pace", "60"});
    d.Form().OpenPreview();
    const std::string text = Lines(1, 400);  // a move a line, about 30 blocks, 1.8 s
    const std::string path = d.Program("P.NC", text);
    d.Start(path);
    // Part of the way: some lines sent, not all.
    ASSERT_TRUE(PumpUntil([&] { return d.Form().Preview()->Canvas->SentLine() > 0; }));
    EXPECT_LT(d.Form().Preview()->Canvas->SentLine(), 400);
    EXPECT_TRUE(d.Form().Preview()->windowTitle().contains(QStringLiteral("P.NC")));
    ASSERT_EQ(d.Form().Preview()->Canvas->Path()->moves.size(), 400u);
    ASSERT_TRUE(d.AwaitEnd());
    QCoreApplication::processEvents();
    EXPECT_EQ(d.Form().Preview()->Canvas->Path()->moves.size(), 400u);
    EXPECT_EQ(d.Form().Preview()->Canvas->SentLine(), 400);
}

// ---- Restart -------------------------------------------------------------------------------

std::string RestartProgram() {
    std::string text = "%\r\nO0001\r\nG21 G90 G17 G54\r\nT1 M06\r\nS1200 M03\r\n"
                       "G0 X0 Y0 Z20 F100\r\n"  // 6
                       "G99 G81 X10 Y10 Z-5 R2\r\n"  // 7: a drilling cycle
                       "X20\r\nX30\r\n"              // 8, 9: inside it
                       "G80\r\nG0 Z20\r\nG1 Z-1 F150\r\n";  // 10..12
    for (int i = 1; i <= 250; ++i) text += "X" + std::to_string(i) + ".5 Y" + std::to_string(i % 7) + ".25\r\n";
    return text + "G0 Z20\r\nM30\r\n%\r\n";
}

// A run the NC takes slowly, stopped once three blocks went: the restart is offered from the
// line the NC got to. The restart dialog is answered with `lines` in turn (with `feeds` in its
// plunge feed field, empty when not given) and then cancelled; the safe Z question with
// `heights`, the message boxes with `messages`.
struct StoppedRun {
    struct Asked {
        QString line, prompt, feed;  // as the dialog showed them
    };

    explicit StoppedRun(std::vector<QString> lines, std::deque<int> messages = {},
                        std::string text = RestartProgram(), std::vector<QString> heights = {},
                        std::vector<QString> feeds = {})
        : program(std::move(text)), d({"--dnc-pace", "60"}) {
        for (std::size_t i = 0; i <= lines.size(); ++i) {
            std::optional<QString> line;
            if (i < lines.size()) line = lines[i];
            const QString feed = i < feeds.size() ? feeds[i] : QString();
            d.Platform().modalScripts.push_back([this, line, feed](QDialog& dialog) {
                auto& restart = static_cast<dnc::RestartDialog&>(dialog);
                // What the stopped run left at the NC, as the offer comes.
                if (!offered) firstRun = d.Taken();
                offered = true;
                asked.push_back(
                    {restart.Edit1->text(), restart.Label1->text(), restart.Edit2->text()});
                if (!line) return restart.BitBtn2->click();
                restart.Edit1->setText(*line);
                restart.Edit2->setText(feed);
                restart.BitBtn1->click();
            });
        }
        for (const QString& h : heights) d.Platform().inputAnswers.push_back(h);
        d.Platform().messageAnswers = std::move(messages);
        d.Start(d.Program("R.NC", program));
        EXPECT_TRUE(PumpUntil([&] { return d.Form().ProgressBar1->value() >= 3 * 246; }));
        d.Form().BitBtn12->click();
        EXPECT_TRUE(PumpUntil([&] { return offered; }));
        EXPECT_TRUE(d.AwaitEnd());
    }
    std::int64_t ReachedLine() const { return dnc::LineAtOffset(program, firstRun.size()); }

    OwnFolders own;
    std::string program;
    ShopWindow d;
    bool offered = false;
    std::string firstRun;
    std::vector<Asked> asked;
};

TEST(DncShopRestart, CancelSendsNothing) {
    StoppedRun r({});
    // The stop is what panel 1 says, not a success.
    EXPECT_EQ(r.d.Panel1(),
              QStringLiteral("DNC run stopped by the operator at line %1").arg(r.ReachedLine()));
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0].line, QString::number(r.ReachedLine()));
    EXPECT_TRUE(r.asked[0].prompt.contains(QStringLiteral("R.NC")));
    EXPECT_TRUE(r.asked[0].prompt.contains(QStringLiteral("Restart from line")));
    EXPECT_TRUE(r.asked[0].feed.isEmpty());
    const auto before = r.d.sim->TraceLines().size();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.d.Form().Dnc().Running());
    EXPECT_EQ(r.d.sim->TraceLines().size(), before);
    EXPECT_TRUE(r.d.Platform().Of(Shown::Kind::Message).empty());
    EXPECT_TRUE(r.own.Records("dnc-restart").empty());
    EXPECT_EQ(r.own.Spools(), 0);
}

// A line inside the drilling cycle is refused with the line proposed instead; that one,
// confirmed with its preamble, streams the restart to the NC.
TEST(DncShopRestart, RefusedLineThenProposedLineRuns) {
    StoppedRun r({QStringLiteral("8"), QStringLiteral("7")});

    ASSERT_EQ(r.asked.size(), 2u);
    EXPECT_EQ(r.asked[0].line, QString::number(r.ReachedLine()));
    EXPECT_EQ(r.asked[1].line, QStringLiteral("7"));  // proposed by the refusal
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("No restart at line 8: ")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Proposed line: 7")));
    const dnc::RestartPlan plan = dnc::PlanRestart(r.program, 7);
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(boxes[1].buttons, Platform::Buttons::OkCancel);
    EXPECT_TRUE(boxes[1].text.contains(FromGbk(plan.preamble))) << boxes[1].text.toStdString();

    // The NC took the stopped run's blocks, then the restart: "%", preamble, line 7 on.
    const std::string taken = r.d.Taken();
    ASSERT_GT(taken.size(), r.firstRun.size());
    EXPECT_EQ(r.firstRun, r.program.substr(0, r.firstRun.size()).replace(0, 1, "\r"));
    ExpectTakenAllButTheLastBlock(taken.substr(r.firstRun.size()),
                                  AsSent(dnc::RestartStream(r.program, plan)));
    EXPECT_EQ(r.d.Panel1(), kOk);
    EXPECT_EQ(r.own.Spools(), 0);
    const auto records = r.own.Records("dnc-restart");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].ok);
    EXPECT_EQ(records[0].restartLine, 7);
    // Its own end was complete: nothing more is offered.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.asked.size(), 2u);
}

TEST(DncShopRestart, PreambleNotConfirmedSendsNothing) {
    StoppedRun r({QStringLiteral("12")}, {kModalCancel});
    const auto before = r.d.sim->TraceLines().size();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.d.Form().Dnc().Running());
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Restart at line 12 of ")));
    EXPECT_EQ(r.d.sim->TraceLines().size(), before);
    EXPECT_EQ(r.d.Taken(), r.firstRun);
    EXPECT_EQ(r.own.Spools(), 0);
}

// Where Z stands after a tool change is unknown: the window asks for a safe Z (a height that
// is not a number is refused and the line asked again) and the approach uses it.
TEST(DncShopRestart, UnknownZAsksForASafeHeight) {
    std::string text =
        "G21 G90 G54\r\nT1 M06\r\nG0 X0 Y0\r\nG43 H1 Z50\r\nG1 Z-1 F100\r\nX10\r\n"
        "T2 M06\r\nG0 X20 Y20\r\nG43 H2 Z50\r\n";  // line 9: Z unknown before it
    for (int i = 1; i <= 250; ++i)
        text += "G1 X" + std::to_string(i) + ".5 Y" + std::to_string(i % 7) + ".25\r\n";
    text += "M30\r\n";
    StoppedRun r({QStringLiteral("9"), QStringLiteral("9")}, {}, text,
                 {QStringLiteral("high"), QStringLiteral("60")});

    EXPECT_EQ(r.asked.size(), 2u);
    const auto inputs = r.d.Platform().Of(Shown::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[0].caption.contains(QStringLiteral("Safe Z height")))
        << inputs[0].caption.toStdString();
    EXPECT_TRUE(inputs[0].caption.contains(QStringLiteral("before line 9")));
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Not a height: high"));
    const dnc::RestartPlan plan = dnc::PlanRestart(text, 9, dnc::RestartOptions{60.0});
    ASSERT_TRUE(plan.ok) << plan.refusal;
    EXPECT_NE(plan.preamble.find("Z60.0"), std::string::npos) << plan.preamble;
    EXPECT_TRUE(boxes[1].text.contains(FromGbk(plan.preamble))) << boxes[1].text.toStdString();
    ExpectTakenAllButTheLastBlock(r.d.Taken().substr(r.firstRun.size()),
                                  AsSent(dnc::RestartStream(text, plan)));
    EXPECT_EQ(r.own.Records("dnc-restart").size(), 1u);
}

// The program plunges at F150 and cuts at F600: the restart plunges at F150 unless the
// operator gives a plunge feed in the dialog (one that is no feed is refused and asked
// again), and the cutting feed comes back after the plunge.
TEST(DncShopRestart, PlungesAtTheProgramsOrTheOperatorsFeed) {
    std::string text = "G21 G90 G54\r\nG0 X0 Y0 Z20\r\nG1 Z-1 F150\r\nG1 X1 F600\r\n";  // 4 lines
    for (int i = 1; i <= 250; ++i)
        text += "X" + std::to_string(i) + ".5 Y" + std::to_string(i % 7) + ".25\r\n";
    text += "G0 Z20\r\nM30\r\n";
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "the operator's feed" : "the program's feed");
        const std::vector<QString> lines = {QStringLiteral("20"), QStringLiteral("20")};
        const std::vector<QString> feeds = {given ? QStringLiteral("fast") : QString(),
                                            given ? QStringLiteral("35") : QString()};
        StoppedRun r(given ? lines : std::vector<QString>{lines[0]}, {}, text, {}, feeds);
        const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
        ASSERT_EQ(boxes.size(), given ? 2u : 1u);
        if (given) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("Not a feed above 0 (at most 1000000): fast"));
        }
        EXPECT_TRUE(boxes.back().text.contains(
            given ? QStringLiteral("G1 Z-1.0 F35.0 (RESTART)\r\nF600.0 (RESTART)")
                  : QStringLiteral("G1 Z-1.0 F150.0 (RESTART)\r\nF600.0 (RESTART)")))
            << boxes.back().text.toStdString();
        dnc::RestartOptions options;
        if (given) options.plungeFeed = 35.0;
        const dnc::RestartPlan plan = dnc::PlanRestart(text, 20, options);
        ASSERT_TRUE(plan.ok) << plan.refusal;
        ExpectTakenAllButTheLastBlock(r.d.Taken().substr(r.firstRun.size()),
                                      AsSent(dnc::RestartStream(text, plan)));
    }
}

// ---- Stall alarm ---------------------------------------------------------------------------

// The NC falls silent: panel 1 turns red at once with the alarm and the line; the stop ends the
// run with the normal retries and the failure shows in the normal colour.
TEST(DncShopStall, SilentNcTurnsPanel1RedAndRunsTheCommand) {
    OwnFolders own;
    // The shop's command: what it is told lands in a file ("#" belongs to the command).
    const fs::path told = own.dir / "told.txt";
    ShopWindow d({"--silent-from", "4"},
                 "stall-after = 1\non-stall = env | grep -E '^NCFERRY_(ALARM|ALARM_STATE|NC|PORT|ID|MACHINE|FILE|LINE|BYTES)=' | sort > " + told.string() + " # here\n");
    const std::string text = Lines(1, 100);
    d.Start(d.Program("S.NC", text));
    ASSERT_TRUE(PumpUntil([&] { return d.Form().StatusBar1->PanelAlarmed(1); }));
    const QString expected =
        QStringLiteral("NC silent (1 s), at line %1").arg(dnc::LineAtOffset(text, 2 * 246));
    EXPECT_EQ(d.Panel1(), expected);
    EXPECT_EQ(d.Form().StatusBar1->PanelTextColor(1), QColor(Qt::red));
    // The link's counts as the tooltip, the time-outs of the silence among them.
    EXPECT_TRUE(d.Form().StatusBar1->PanelToolTip(1).contains(
        QRegularExpression(QStringLiteral("time-outs [1-9]"))))
        << d.Form().StatusBar1->PanelToolTip(1).toStdString();

    ASSERT_TRUE(PumpUntil([&] { return ReadBytes(told).find("NCFERRY_PORT") != std::string::npos; }));
    const std::string program = (d.w->dir / "S.NC").string();
    EXPECT_EQ(ReadBytes(told), "NCFERRY_ALARM=silent\nNCFERRY_ALARM_STATE=raised\nNCFERRY_BYTES=" +
                                   std::to_string(2 * 246) + "\nNCFERRY_FILE=" + program +
                                   "\nNCFERRY_ID=1\nNCFERRY_LINE=" +
                                   std::to_string(dnc::LineAtOffset(text, 2 * 246)) +
                                   "\nNCFERRY_MACHINE=\nNCFERRY_NC=127.0.0.1\nNCFERRY_PORT=" +
                                   std::to_string(d.sim->UdpPort()) + "\n");

    EXPECT_GT(RedPixels(d.Form()), 20);

    // The operator's stop is what panel 1 says, with what the silent NC did to it.
    d.Form().BitBtn12->click();
    ASSERT_TRUE(d.AwaitEnd());
    EXPECT_EQ(d.Panel1(), QStringLiteral("DNC run stopped by the operator at line %1; the NC did "
                                         "not answer the stop: 0xff,Overtime Error 代码5f")
                              .arg(dnc::LineAtOffset(text, 2 * 246)));
    EXPECT_FALSE(d.Form().StatusBar1->PanelAlarmed(1));
    EXPECT_NE(d.Form().StatusBar1->PanelTextColor(1), QColor(Qt::red));
    EXPECT_EQ(RedPixels(d.Form()), 0);

    const auto alarms = own.Records("dnc-alarm");
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].resultText, "NC silent");
    EXPECT_EQ(alarms[0].lineReached, dnc::LineAtOffset(text, 2 * 246));
    const auto runs = own.Records("dnc");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].ok);
    EXPECT_EQ(runs[0].resultCode, 0xff);
    EXPECT_EQ(runs[0].bytes, 2u * 246);
}

// An NC silent from the run's first request: the alarm comes all the same, red, and is logged.
TEST(DncShopStall, NcSilentFromTheFirstRequest) {
    OwnFolders own;
    ShopWindow d({"--silent-from", "1"}, "stall-after = 1\n");
    const std::string text = Lines(1, 100);
    d.Start(d.Program("F.NC", text));
    ASSERT_TRUE(PumpUntil([&] { return d.Form().StatusBar1->PanelAlarmed(1); }, 10000));
    EXPECT_EQ(d.Panel1(), QStringLiteral("NC silent (1 s), at line 1"));
    EXPECT_GT(RedPixels(d.Form()), 20);
    EXPECT_TRUE(PumpUntil([&] { return !own.Records("dnc-alarm").empty(); }, 5000));
    d.Form().BitBtn12->click();
    ASSERT_TRUE(d.AwaitEnd());
    EXPECT_TRUE(
        d.Panel1().startsWith(QStringLiteral("DNC run stopped by the operator at line 1; ")))
        << d.Panel1().toStdString();
    const auto alarms = own.Records("dnc-alarm");
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].resultText, "NC silent");
    EXPECT_EQ(alarms[0].lineReached, 1);
}

// Replies stop for a while and come again: the alarm goes once blocks flow, and the run ends
// as any other.
TEST(DncShopStall, AlarmClearsWhenBlocksFlowAgain) {
    OwnFolders own;
    std::vector<std::string> args;
    for (int n = 4; n <= 20; ++n) args.insert(args.end(), {"--fault", "drop@" + std::to_string(n)});
    ShopWindow d(args, "stall-after = 1\n");
    PanelLog panel(d.Form());
    const std::string text = Lines(1, 60);
    d.Start(d.Program("C.NC", text));
    ASSERT_TRUE(d.AwaitEnd());

    EXPECT_EQ(d.Panel1(), kOk);
    EXPECT_FALSE(d.Form().StatusBar1->PanelAlarmed(1));
    const auto raised = std::find(panel.alarmed.begin(), panel.alarmed.end(), true);
    ASSERT_NE(raised, panel.alarmed.end());
    const auto i = static_cast<std::size_t>(raised - panel.alarmed.begin());
    EXPECT_TRUE(panel.texts[i].startsWith(QStringLiteral("NC silent (1 s), at line ")));
    ASSERT_LT(i + 1, panel.texts.size());
    EXPECT_FALSE(panel.alarmed[i + 1]);
    EXPECT_EQ(d.Taken(), text);
    EXPECT_EQ(own.Records("dnc-alarm").size(), 1u);
    EXPECT_EQ(own.Records("dnc-alarm-cleared").size(), 1u);
}

// ---- Transfer log --------------------------------------------------------------------------

TEST(DncShopLog, ReadSendAndDncRunAreRecorded) {
    OwnFolders own;
    ShopWindow d({}, {}, true);
    const std::string content = "N10 G01 X1\r\nM30\r\n";
    WriteBytes(d.root / "PROG.NC", content);

    // Read: list the root, double-click the file, OK.
    d.Form().BitBtn7->click();
    DoubleClickRow(d.Form(), QStringLiteral("PROG.NC"));
    // Send: a local file under the name proposed.
    const std::string local = d.Program("part.nc", "G00 X0\r\n");
    d.Platform().fileAnswers.push_back(QString::fromStdString(local));
    d.Platform().modalScripts.push_back([](QDialog& dialog) { static_cast<TForm2&>(dialog).BitBtn1->click(); });
    d.Form().BitBtn4->click();
    EXPECT_EQ(ReadBytes(d.root / "part.nc"), "G00 X0\r\n");
    // A DNC run.
    const std::string program = Lines(1, 30);
    const std::string programPath = d.Program("D.NC", program);
    d.Start(programPath);
    ASSERT_TRUE(d.AwaitEnd());

    const auto all = own.Records();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& r : all) {
        EXPECT_EQ(r.program, "ncferry-gui");
        EXPECT_EQ(r.link, "net");
        EXPECT_EQ(r.address, "127.0.0.1");
        EXPECT_EQ(r.port, d.sim->UdpPort());
        EXPECT_EQ(r.deviceId, 1);
        EXPECT_TRUE(r.ok) << r.operation;
        EXPECT_LE(r.startMs, r.endMs);
        ASSERT_TRUE(r.counters.has_value());
        EXPECT_GT(r.counters->attempts, 0u);
    }
    EXPECT_EQ(all[0].operation, "read");
    EXPECT_EQ(all[0].remotePath, "\\PROG.NC");
    EXPECT_EQ(all[0].bytes, content.size());
    fileservice::Sha256 hash;
    hash.Update(content);
    EXPECT_EQ(all[0].sha256, hash.Hex());
    EXPECT_EQ(all[1].operation, "send");
    EXPECT_EQ(all[1].remotePath, "\\part.nc");
    EXPECT_EQ(all[1].localPath, local);
    EXPECT_EQ(all[1].bytes, 8u);
    EXPECT_EQ(all[1].sha256, fileservice::Sha256Hex(std::string_view("G00 X0\r\n")));
    EXPECT_EQ(all[2].operation, "dnc");
    EXPECT_EQ(all[2].localPath, programPath);
    EXPECT_EQ(all[2].bytes, program.size());
    EXPECT_EQ(all[2].lineReached, 31);
    EXPECT_EQ(all[2].restartLine, 0);
    EXPECT_EQ(all[2].counters->attempts, static_cast<std::uint64_t>(1 + (program.size() + 245) / 246));
}

}  // namespace
}  // namespace ncferry::app::testing
