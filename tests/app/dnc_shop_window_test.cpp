// DNC a shop can trust, through the window against the simulated NC: the DNC buttons shown on
// request, the run's progress in panel 1 and its batched echo, the restart of a broken-off
// run, the stall alarm, and the transfer log records of the window's operations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/form1.h"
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
const std::string kOk = "Operation Successful";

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
        std::vector<std::string> args = {"--udp",       "127.0.0.1:0", "--root",
                                         root.string(), "--dnc-out",   dncOut.string()};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<ncferry::testing::SimProcess>(args);
        w = std::make_unique<Window>(std::vector<std::pair<int, std::string>>{}, sim->UdpPort());
        WriteBytes(w->TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
        if (!settings.empty()) WriteBytes(w->dir / "ncferry-gui.conf", settings);
        w->Start();
        if (shown) Form().Show();
        Kit().RealPlatform().ProcessMessages();
        w->platform.shown.clear();
    }
    TForm1& Form() { return w->app->Form1(); }
    ScriptedPlatform& Platform() { return w->platform; }
    std::string Panel1() { return Form().StatusBar1->PanelText(1); }
    std::string Program(const std::string& name, const std::string& text) {
        const fs::path path = w->dir / name;
        WriteBytes(path, text);
        return path.string();
    }
    // Chooses the program in the file dialog and clicks start.
    void Start(const std::string& path) {
        Platform().fileAnswers.push_back(path);
        Form().BitBtn11->Click();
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

// Every change of panel 1: its text and whether it showed as an alarm. The window's own
// handler of the changes runs as before.
struct PanelLog {
    explicit PanelLog(TForm1& f) : bar(*f.StatusBar1), before(bar.OnPanelChanged) {
        bar.OnPanelChanged = [this](int panel) {
            if (before) before(panel);
            if (panel != 1) return;
            texts.push_back(bar.PanelText(1));
            alarmed.push_back(bar.PanelAlarmed(1));
            at.push_back(Clock::now());
        };
    }
    ~PanelLog() { bar.OnPanelChanged = before; }
    PanelLog(const PanelLog&) = delete;
    PanelLog& operator=(const PanelLog&) = delete;

    ui::StatusBar& bar;
    std::function<void(int)> before;
    std::vector<std::string> texts;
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
std::string AsEchoed(const std::string& text) {
    std::string shown = std::regex_replace(AsSent(text), std::regex("\r\n"), "\n");
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    return shown;
}

std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "N" + std::to_string(i) + " G01 X" + std::to_string(i) + ".5\r\n";
    return text;
}

std::vector<ui::Control*> DncControls(TForm1& f) {
    return {f.BitBtn11, f.BitBtn12, f.BitBtn5, f.BitBtn3, f.BitBtn6, f.Button2, f.Button3};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool Intersects(const ui::Rect& a, const ui::Rect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

bool Inside(const ui::Rect& inner, const ui::Size& outer) {
    return inner.left >= 0 && inner.top >= 0 && inner.Right() <= outer.width &&
           inner.Bottom() <= outer.height;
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
    a.Show();
    b.Show();
    Kit().RealPlatform().ProcessMessages();

    // Shown or hidden as the screen shows them.
    const auto shows = [](const ui::Control* w) { return OnScreen(*w); };
    const auto controls = DncControls(b);
    for (const ui::Control* w : controls) EXPECT_EQ(shows(w), c.shown) << w->Name();
    for (const ui::Control* w : DncControls(a)) EXPECT_FALSE(shows(w)) << w->Name();
    const auto& left = a.Controls();
    const auto& right = b.Controls();
    ASSERT_EQ(left.size(), right.size());
    const int grown = b.ClientSize().height - a.ClientSize().height;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const ui::Control* l = left[i].get();
        const ui::Control* r = right[i].get();
        ASSERT_EQ(l->Name(), r->Name());
        const bool dncControl = std::find(controls.begin(), controls.end(), r) != controls.end();
        if (dncControl) continue;
        EXPECT_EQ(shows(l), shows(r)) << r->Name();
        const ui::Rect was = l->Bounds();
        if (r == b.StatusBar1) {
            EXPECT_EQ(r->Bounds().Bottom(), b.ClientSize().height);
        } else if (r == b.ProgressBar1 && c.shown) {
            EXPECT_EQ(r->Bounds(), (ui::Rect{was.left, was.top + grown, was.width, was.height}));
        } else {
            EXPECT_EQ(was, r->Bounds()) << r->Name();
        }
    }
    if (!c.shown) {
        EXPECT_EQ(b.ClientSize(), a.ClientSize());
        EXPECT_EQ(b.BitBtn11->Bounds(), (ui::Rect{572, 586, 84, 23}));
        EXPECT_EQ(b.BitBtn12->Bounds(), (ui::Rect{673, 586, 75, 23}));
        EXPECT_EQ(b.Button2->Bounds(), (ui::Rect{632, 262, 75, 25}));
        EXPECT_EQ(b.BitBtn3->Bounds(), (ui::Rect{529, 345, 87, 25}));
        return;
    }
    EXPECT_GT(grown, 0);
    for (const ui::Control* w : controls) {
        SCOPED_TRACE(static_cast<const ui::Button*>(w)->Caption());
        EXPECT_FALSE(Intersects(w->Bounds(), b.Memo1->Bounds()));
        EXPECT_TRUE(Inside(w->Bounds(), b.ClientSize()));
        EXPECT_GE(w->Bounds().width, w->PreferredSize().width);
        for (const auto& o : b.Controls()) {
            const ui::Control* other = o.get();
            if (other == w || !shows(other)) continue;
            EXPECT_FALSE(Intersects(w->Bounds(), other->Bounds()))
                << other->Name() << " at " << other->Bounds().left << "," << other->Bounds().top;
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
    EXPECT_EQ(d.Form().Memo1->Text(), AsEchoed(text));
    EXPECT_EQ(d.Panel1(), kOk);
    EXPECT_EQ(d.Form().ProgressBar1->Position(), static_cast<std::int64_t>(text.size()));

    // The running text first, then the progress, then the result.
    ASSERT_GE(panel.texts.size(), 3u);
    EXPECT_EQ(panel.texts.front(), std::string(dnc::kDncRunningText));
    EXPECT_EQ(panel.texts.back(), kOk);
    const std::regex form(
        R"(^DNC: ([\d,]+) blocks?, ([\d,]+) bytes?, line ([\d,]+), (\d+):(\d\d)$)");
    // "12,345" as a number.
    const auto number = [](std::string digits) {
        digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
        return std::stol(digits);
    };
    int progress = 0;
    for (std::size_t i = 1; i + 1 < panel.texts.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(panel.texts[i], m, form)) << panel.texts[i];
        ++progress;
        const long blocks = number(m[1]);
        const long bytes = number(m[2]);
        const long line = number(m[3]);
        EXPECT_EQ(bytes, std::min<long>(blocks * 246, static_cast<long>(text.size())));
        EXPECT_EQ(line, dnc::LineAtOffset(text, static_cast<std::size_t>(bytes)));
        if (i > 1) {
            EXPECT_GE(panel.at[i] - panel.at[i - 1], std::chrono::milliseconds(95));
        }
    }
    // About 25 blocks at 40 ms each: several updates, never more than ten a second.
    EXPECT_GE(progress, 3);
    EXPECT_LE(progress, elapsedMs / 100 + 1);
    EXPECT_TRUE(d.Form().StatusBar1->PanelToolTip(1).starts_with("link: requests "));
}

// The worker hands the echo and the bar over in batches, not block by block, and the end
// leaves them exact.
TEST(DncShopProgress, EchoAndBarGoOverInBatches) {
    OwnFolders own;
    ShopWindow d({});
    std::string text = Lines(1, 12000);  // about 1,200 blocks
    int barChanges = 0;
    int memoChanges = 0;
    // Counted at the widgets that show them.
    WatchBar(*d.Form().ProgressBar1, [&](std::int64_t) { ++barChanges; });
    WatchMemo(*d.Form().Memo1, [&] { ++memoChanges; });
    const auto start = Clock::now();
    d.Start(d.Program("B.NC", text));
    ASSERT_TRUE(d.AwaitEnd());
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(d.Form().Memo1->Text(), AsEchoed(text));
    EXPECT_EQ(d.Form().ProgressBar1->Position(), d.Form().ProgressBar1->Max());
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
    EXPECT_NE(d.Form().Preview()->Caption().find("P.NC"), std::string::npos);
    ASSERT_EQ(d.Form().Preview()->Canvas->Path()->moves.size(), 400u);
    ASSERT_TRUE(d.AwaitEnd());
    Kit().RealPlatform().ProcessMessages();
    EXPECT_EQ(d.Form().Preview()->Canvas->Path()->moves.size(), 400u);
    EXPECT_EQ(d.Form().Preview()->Canvas->SentLine(), 400);
}

// ---- Restart -------------------------------------------------------------------------------

std::string RestartProgram() {
    std::string text =
        "%\r\nO0001\r\nG21 G90 G17 G54\r\nT1 M06\r\nS1200 M03\r\n"
        "G0 X0 Y0 Z20 F100\r\n"              // 6
        "G99 G81 X10 Y10 Z-5 R2\r\n"         // 7: a drilling cycle
        "X20\r\nX30\r\n"                     // 8, 9: inside it
        "G80\r\nG0 Z20\r\nG1 Z-1 F150\r\n";  // 10..12
    for (int i = 1; i <= 250; ++i)
        text += "X" + std::to_string(i) + ".5 Y" + std::to_string(i % 7) + ".25\r\n";
    return text + "G0 Z20\r\nM30\r\n%\r\n";
}

// A run the NC takes slowly, stopped once three blocks went: the restart is offered from the
// line the NC got to. The restart dialog is answered with `lines` in turn (with `feeds` in its
// plunge feed field, empty when not given) and then cancelled; the safe Z question with
// `heights`, the message boxes with `messages`.
struct StoppedRun {
    struct Asked {
        std::string line, prompt, feed;  // as the dialog showed them
    };

    explicit StoppedRun(std::vector<std::string> lines, std::deque<int> messages = {},
                        std::string text = RestartProgram(), std::vector<std::string> heights = {},
                        std::vector<std::string> feeds = {})
        : program(std::move(text)), d({"--dnc-pace", "60"}) {
        for (std::size_t i = 0; i <= lines.size(); ++i) {
            std::optional<std::string> line;
            if (i < lines.size()) line = lines[i];
            const std::string feed = i < feeds.size() ? feeds[i] : std::string();
            d.Platform().modalScripts.push_back([this, line, feed](ui::Form& dialog) {
                auto& restart = dynamic_cast<dnc::RestartDialog&>(dialog);
                // What the stopped run left at the NC, as the offer comes.
                if (!offered) firstRun = d.Taken();
                offered = true;
                asked.push_back(
                    {restart.Edit1->Text(), restart.Label1->Caption(), restart.Edit2->Text()});
                if (!line) return restart.BitBtn2->Click();
                restart.Edit1->SetText(*line);
                restart.Edit2->SetText(feed);
                restart.BitBtn1->Click();
            });
        }
        for (const std::string& h : heights) d.Platform().inputAnswers.push_back(h);
        d.Platform().messageAnswers = std::move(messages);
        d.Start(d.Program("R.NC", program));
        EXPECT_TRUE(PumpUntil([&] { return d.Form().ProgressBar1->Position() >= 3 * 246; }));
        d.Form().BitBtn12->Click();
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
              "DNC run stopped by the operator at line " + std::to_string(r.ReachedLine()));
    ASSERT_EQ(r.asked.size(), 1u);
    EXPECT_EQ(r.asked[0].line, std::to_string(r.ReachedLine()));
    EXPECT_TRUE(Contains(r.asked[0].prompt, "R.NC"));
    EXPECT_TRUE(Contains(r.asked[0].prompt, "Restart from line"));
    EXPECT_TRUE(r.asked[0].feed.empty());
    const auto before = r.d.sim->TraceLines().size();
    Kit().RealPlatform().ProcessMessages();
    EXPECT_FALSE(r.d.Form().Dnc().Running());
    EXPECT_EQ(r.d.sim->TraceLines().size(), before);
    EXPECT_TRUE(r.d.Platform().Of(Shown::Kind::Message).empty());
    EXPECT_TRUE(r.own.Records("dnc-restart").empty());
    EXPECT_EQ(r.own.Spools(), 0);
}

// A line inside the drilling cycle is refused with the line proposed instead; that one,
// confirmed with its preamble, streams the restart to the NC.
TEST(DncShopRestart, RefusedLineThenProposedLineRuns) {
    StoppedRun r({"8", "7"});

    ASSERT_EQ(r.asked.size(), 2u);
    EXPECT_EQ(r.asked[0].line, std::to_string(r.ReachedLine()));
    EXPECT_EQ(r.asked[1].line, "7");  // proposed by the refusal
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.starts_with("No restart at line 8: ")) << boxes[0].text;
    EXPECT_TRUE(boxes[0].text.ends_with("Proposed line: 7"));
    const dnc::RestartPlan plan = dnc::PlanRestart(r.program, 7);
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(boxes[1].buttons, Platform::Buttons::OkCancel);
    EXPECT_TRUE(Contains(boxes[1].text, GbkDisplayText(plan.preamble))) << boxes[1].text;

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
    Kit().RealPlatform().ProcessMessages();
    EXPECT_EQ(r.asked.size(), 2u);
}

TEST(DncShopRestart, PreambleNotConfirmedSendsNothing) {
    StoppedRun r({"12"}, {kModalCancel});
    const auto before = r.d.sim->TraceLines().size();
    Kit().RealPlatform().ProcessMessages();
    EXPECT_FALSE(r.d.Form().Dnc().Running());
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.starts_with("Restart at line 12 of "));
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
    StoppedRun r({"9", "9"}, {}, text, {"high", "60"});

    EXPECT_EQ(r.asked.size(), 2u);
    const auto inputs = r.d.Platform().Of(Shown::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].caption,
              "Where Z stands before line 9 is unknown (a tool change, G28 or G53 before it).\n"
              "Safe Z height for the approach (the tool stays there until the program moves Z):");
    const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Not a height: high");
    const dnc::RestartPlan plan = dnc::PlanRestart(text, 9, dnc::RestartOptions{60.0});
    ASSERT_TRUE(plan.ok) << plan.refusal;
    EXPECT_NE(plan.preamble.find("Z60.0"), std::string::npos) << plan.preamble;
    EXPECT_TRUE(Contains(boxes[1].text, GbkDisplayText(plan.preamble))) << boxes[1].text;
    ExpectTakenAllButTheLastBlock(r.d.Taken().substr(r.firstRun.size()),
                                  AsSent(dnc::RestartStream(text, plan)));
    EXPECT_EQ(r.own.Records("dnc-restart").size(), 1u);
}

// The safe Z's question says why Z is unknown before the line: never set, or lost there.
TEST(DncShopRestart, SafeZQuestionSaysWhyZIsUnknown) {
    const struct {
        const char* program;
        const char* why;
    } rows[] = {
        {"G21 G90\nG0 X0 Y0 F100\nG43 H1\nG1 X10\n",
         "Where Z stands before line 4 is unknown: no line before it sets Z."},
        {"G21 G90\nG0 X0 Y0 Z5 F100\nT2 M06\nG1 X10\n",
         "Where Z stands before line 4 is unknown (a tool change, G28 or G53 before it)."},
        {"G21 G90\nG0 X0 Y0 Z5 F100\nG91 G28 Z0\nG90 G1 X10\n",
         "Where Z stands before line 4 is unknown (a tool change, G28 or G53 before it)."},
        {"G21 G90\nG0 X0 Y0 Z5 F100\nG53 G0 Z0\nG1 X10\n",
         "Where Z stands before line 4 is unknown (a tool change, G28 or G53 before it)."},
        {"G21 G90\nG0 X0 Y0 Z5 F100\nG91 G30 Z0\nG90 G1 X10\n",
         "Where Z stands before line 4 is unknown (after G30 in line 3)."},
        {"G21 G90 G43 H1\nG0 X0 Y0 Z5 F100\nH2\nG1 X10\n",
         "Where Z stands before line 4 is unknown (after the length offset change in line 3)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        const dnc::RestartPlan plan = dnc::PlanRestart(row.program, 4);
        ASSERT_TRUE(plan.needsSafeZ) << plan.refusal;
        EXPECT_EQ(dnc::SafeZQuestion(4, plan),
                  std::string(row.why) +
                      "\nSafe Z height for the approach (the tool stays there until the program "
                      "moves Z):");
    }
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
        const std::vector<std::string> lines = {"20", "20"};
        const std::vector<std::string> feeds = {given ? "fast" : "", given ? "35" : ""};
        StoppedRun r(given ? lines : std::vector<std::string>{lines[0]}, {}, text, {}, feeds);
        const auto boxes = r.d.Platform().Of(Shown::Kind::Message);
        ASSERT_EQ(boxes.size(), given ? 2u : 1u);
        if (given) {
            EXPECT_EQ(boxes[0].text, "Not a feed above 0 (at most 1000000): fast");
        }
        EXPECT_TRUE(
            Contains(boxes.back().text, given ? "G1 Z-1.0 F35.0 (RESTART)\r\nF600.0 (RESTART)"
                                              : "G1 Z-1.0 F150.0 (RESTART)\r\nF600.0 (RESTART)"))
            << boxes.back().text;
        dnc::RestartOptions options;
        if (given) options.plungeFeed = 35.0;
        const dnc::RestartPlan plan = dnc::PlanRestart(text, 20, options);
        ASSERT_TRUE(plan.ok) << plan.refusal;
        ExpectTakenAllButTheLastBlock(r.d.Taken().substr(r.firstRun.size()),
                                      AsSent(dnc::RestartStream(text, plan)));
    }
}

// ---- Stall alarm ---------------------------------------------------------------------------

// The alarm's variables as the command wrote them, one a line; the test's own are left out.
std::string Told(const fs::path& file) {
    static const std::regex alarm("^NCFERRY_(ALARM|ALARM_STATE|NC|PORT|ID|MACHINE|FILE|LINE|BYTES)=");
    std::string out;
    std::istringstream in(ReadBytes(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::regex_search(line, alarm)) out += line + '\n';
    }
    return out;
}

// The NC falls silent: panel 1 turns red at once with the alarm and the line; the stop ends the
// run with the normal retries and the failure shows in the normal colour.
TEST(DncShopStall, SilentNcTurnsPanel1RedAndRunsTheCommand) {
    OwnFolders own;
    // The shop's command: what it is told lands in a file ("#" belongs to the command).
    const fs::path told = own.dir / "told.txt";
#ifdef _WIN32
    // cmd.exe: set lists the variables of a prefix, sorted (a blank before ">" would be part
    // of the prefix).
    const std::string command = "set NCFERRY_>\"" + told.string() + "\"";
#else
    const std::string command =
        "env | grep -E '^NCFERRY_(ALARM|ALARM_STATE|NC|PORT|ID|MACHINE|FILE|LINE|BYTES)=' | "
        "sort > " + told.string() + " # here";
#endif
    ShopWindow d({"--silent-from", "4"}, "stall-after = 1\non-stall = " + command + "\n");
    const std::string text = Lines(1, 100);
    d.Start(d.Program("S.NC", text));
    ASSERT_TRUE(PumpUntil([&] { return d.Form().StatusBar1->PanelAlarmed(1); }));
    const std::string expected =
        "NC silent (1 s), at line " + std::to_string(dnc::LineAtOffset(text, 2 * 246));
    EXPECT_EQ(d.Panel1(), expected);
    EXPECT_EQ(d.Form().StatusBar1->PanelTextColor(1), ui::kAlarmRed);
    // The link's counts as the tooltip, the time-outs of the silence among them.
    EXPECT_TRUE(
        std::regex_search(d.Form().StatusBar1->PanelToolTip(1), std::regex("time-outs [1-9]")))
        << d.Form().StatusBar1->PanelToolTip(1);

    ASSERT_TRUE(
        PumpUntil([&] { return ReadBytes(told).find("NCFERRY_PORT") != std::string::npos; }));
    const std::string program = (d.w->dir / "S.NC").string();
    EXPECT_EQ(Told(told), "NCFERRY_ALARM=silent\nNCFERRY_ALARM_STATE=raised\nNCFERRY_BYTES=" +
                              std::to_string(2 * 246) + "\nNCFERRY_FILE=" + program +
                              "\nNCFERRY_ID=1\nNCFERRY_LINE=" +
                              std::to_string(dnc::LineAtOffset(text, 2 * 246)) +
                              "\nNCFERRY_MACHINE=\nNCFERRY_NC=127.0.0.1\nNCFERRY_PORT=" +
                              std::to_string(d.sim->UdpPort()) + "\n");

    EXPECT_TRUE(ShowsRed(*d.Form().StatusBar1, 1));

    // The operator's stop is what panel 1 says, with what the silent NC did to it.
    d.Form().BitBtn12->Click();
    ASSERT_TRUE(d.AwaitEnd());
    EXPECT_EQ(d.Panel1(), "DNC run stopped by the operator at line " +
                              std::to_string(dnc::LineAtOffset(text, 2 * 246)) +
                              "; the NC did not answer the stop: 0xff,Overtime Error 代码5f");
    EXPECT_FALSE(d.Form().StatusBar1->PanelAlarmed(1));
    EXPECT_NE(d.Form().StatusBar1->PanelTextColor(1), ui::kAlarmRed);
    EXPECT_FALSE(ShowsRed(*d.Form().StatusBar1, 1));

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
    EXPECT_EQ(d.Panel1(), "NC silent (1 s), at line 1");
    EXPECT_TRUE(ShowsRed(*d.Form().StatusBar1, 1));
    EXPECT_TRUE(PumpUntil([&] { return !own.Records("dnc-alarm").empty(); }, 5000));
    d.Form().BitBtn12->Click();
    ASSERT_TRUE(d.AwaitEnd());
    EXPECT_TRUE(d.Panel1().starts_with("DNC run stopped by the operator at line 1; "))
        << d.Panel1();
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
    EXPECT_TRUE(panel.texts[i].starts_with("NC silent (1 s), at line "));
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
    d.Form().BitBtn7->Click();
    DoubleClickRow(d.Form(), "PROG.NC");
    // Send: a local file under the name proposed.
    const std::string local = d.Program("part.nc", "G00 X0\r\n");
    d.Platform().fileAnswers.push_back(local);
    d.Platform().modalScripts.push_back(
        [](ui::Form& dialog) { dynamic_cast<TForm2&>(dialog).BitBtn1->Click(); });
    d.Form().BitBtn4->Click();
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
    EXPECT_EQ(all[2].counters->attempts,
              static_cast<std::uint64_t>(1 + (program.size() + 245) / 246));
}

}  // namespace
}  // namespace ncferry::app::testing
