// The tool and the window make one DNC run: a program whose lines end in CR alone, stopped
// while the NC has fallen silent in mid-run, names the same line in the tool's restart hint,
// the window's restart offer and the log records of both. And the window's restart dialog as a
// person answers it: keys typed into it, the refusal's box, the preamble confirmed.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "app/gbk_text.h"
#include "cli/run_tool.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/restart_dialog.h"
#include "dnc/restart.h"
#include "nc_window.h"
#include "person_window.h"
#include "scoped_env.h"
#include "translog/log_reader.h"

namespace ncferry::app::testing {
namespace {

using ncferry::testing::RunningTool;
using ui::testing::ModalSeen;

// Lines that end in CR alone, as some controls' editors write them.
std::string CrOnlyProgram() {
    std::string text = "%\rO0002\rG21 G90 G54\rG0 X0 Y0 Z20\rG1 Z-1 F200\r";
    for (int i = 1; i <= 300; ++i)
        text += "N" + std::to_string(i) + " X" + std::to_string(i) + ".5\r";
    return text + "G0 Z20\rM30\r%\r";
}

std::vector<translog::Record> LogRecords(const fs::path& log, const std::string& operation) {
    std::vector<translog::Record> out;
    for (auto& r : translog::ReadLog(log.string()).records) {
        if (r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

// The window on the simulated NC, shown, its dialogs real, with a transfer log and a
// temporary folder of the test's own; the run's program is chosen in the file dialog.
struct DncWindow {
    explicit DncWindow(std::vector<std::string> simArgs)
        : nc(Via::Udp, std::move(simArgs), {{1, "127.0.0.1"}}, true, true) {
        nc.Platform().UseRealDialogs();
        AwaitInput(nc.Form());
    }
    // Starts a run of `program`, chosen in the file dialog.
    void Start(const std::string& name, const std::string& program) {
        const fs::path path = nc.tmp / name;
        WriteBytes(path, program);
        Who().Expect(
            [path](Person& person, const ModalSeen&) { person.ChooseFile(path.string()); });
        Who().Click(*nc.Form().BitBtn11);
    }
    std::vector<translog::Record> Records(const std::string& operation) const {
        return LogRecords(own / "log.jsonl", operation);
    }

    TempDir own;
    ScopedEnv log{"NCFERRY_LOG", (own / "log.jsonl").string()};
    ScopedEnv tmp{"TMPDIR", own.Path().string()};
    SimWindow nc;
};

// The restart dialog a modal window shows, or null; once it has the keyboard, as a person
// waits for it before typing.
dnc::RestartDialog* RestartDialogOf(const ModalSeen& modal) {
    if (!modal.form) return nullptr;
    AwaitInput(*modal.form);
    return dynamic_cast<dnc::RestartDialog*>(modal.form);
}

// The NC takes the header and two blocks, then falls silent; the stop comes in the silence.
const std::vector<std::string> kSilentAfterTwoBlocks = {"--silent-from", "4"};

TEST(DncToolAndWindow, CrOnlyProgramStoppedMidRunNamesOneLine) {
    const std::string program = CrOnlyProgram();
    const std::int64_t reached = dnc::LineAtOffset(program, 2 * 246);
    ASSERT_GT(reached, 10);  // counted by CR; by LF alone it would be line 1

    // The tool, stopped by Ctrl-C.
    TempDir tool;
    std::int64_t hinted = 0;
    {
        ncferry::testing::SimProcess sim({"--udp", "127.0.0.1:0", "--root", tool.Path().string(),
                                          kSilentAfterTwoBlocks[0], kSilentAfterTwoBlocks[1]});
        WriteBytes(tool / "CR.NC", program);
        RunningTool run({"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort()), "--log",
                         (tool / "log.jsonl").string(), "dnc", "CR.NC"},
                        tool.Path().string());
        ASSERT_TRUE(PumpUntil([&] { return sim.TraceLines().size() >= 4; }));
        run.Signal(SIGINT);
        const auto r = run.Wait();
        EXPECT_EQ(r.status, 130) << r.err;
        std::smatch hint;
        ASSERT_TRUE(std::regex_search(
            r.err, hint,
            std::regex("up to line (\\d+) of CR\\.NC \\(ncferry dnc --from-line (\\d+) restarts "
                       "there\\)")))
            << r.err;
        EXPECT_EQ(hint[1].str(), hint[2].str());
        hinted = std::stoll(hint[2].str());
    }
    const auto toolRuns = LogRecords(tool / "log.jsonl", "dnc");
    ASSERT_EQ(toolRuns.size(), 1u);

    // The window, stopped by its stop button; the restart it offers is cancelled with Esc.
    DncWindow w(kSilentAfterTwoBlocks);
    SimWindow& nc = w.nc;
    std::string offered, prompt;
    w.Start("CR.NC", program);
    Who().Expect([&](Person& person, const ModalSeen& dialog) {
        dnc::RestartDialog* restart = RestartDialogOf(dialog);
        ASSERT_NE(restart, nullptr);
        // What the screen shows in the line's box, and the prompt.
        offered = restart->Edit1->Text();
        prompt = restart->Label1->Caption();
        person.PressKey(Person::Named(ui::Key::Escape));
    });
    ASSERT_TRUE(PumpUntil([&] { return nc.sim->TraceLines().size() >= 4; }));
    Who().Click(*nc.Form().BitBtn12);
    ASSERT_TRUE(PumpUntil([&] { return !nc.Form().Dnc().Running() && Who().AllAnswered(); }));
    Kit().RealPlatform().ProcessMessages();
    const auto windowRuns = w.Records("dnc");
    ASSERT_EQ(windowRuns.size(), 1u);

    EXPECT_EQ(hinted, reached);
    EXPECT_EQ(toolRuns[0].lineReached, reached);
    EXPECT_EQ(offered, std::to_string(reached));
    EXPECT_NE(prompt.find("got to line " + std::to_string(reached) + "."), std::string::npos)
        << prompt;
    EXPECT_EQ(windowRuns[0].lineReached, reached);
    EXPECT_TRUE(nc.Panel1().starts_with("DNC run stopped by the operator at line " +
                                        std::to_string(reached) + ";"))
        << nc.Panel1();
    // Both logged what the NC took, and the same failure code.
    EXPECT_EQ(toolRuns[0].bytes, windowRuns[0].bytes);
    EXPECT_EQ(toolRuns[0].resultCode, windowRuns[0].resultCode);
    EXPECT_FALSE(windowRuns[0].ok);
    EXPECT_FALSE(toolRuns[0].ok);
}

// A line typed into the restart dialog that the planner refuses: its box takes a click on OK,
// the dialog comes again with the line proposed, Enter takes it, and the preamble's box a click
// on OK; the restart runs from there.
TEST(DncToolAndWindow, RestartDialogTakesThePersonsKeys) {
    std::string program =
        "%\rO0001\rG21 G90 G17 G54\rT1 M06\rS1200 M03\rG0 X0 Y0 Z20 F100\r"
        "G99 G81 X10 Y10 Z-5 R2\rX20\rX30\r"  // 7..9: a drilling cycle
        "G80\rG0 Z20\rG1 Z-1 F150\r";         // 10..12
    for (int i = 1; i <= 250; ++i) program += "X" + std::to_string(i) + ".5 Y1.25\r";
    program += "G0 Z20\rM30\r%\r";

    DncWindow w({"--dnc-pace", "60"});
    SimWindow& nc = w.nc;
    std::string proposed;
    w.Start("R.NC", program);
    Who().Expect([&](Person& person, const ModalSeen& dialog) {
        dnc::RestartDialog* restart = RestartDialogOf(dialog);
        ASSERT_NE(restart, nullptr);
        // The line offered is selected: what is typed replaces it.
        person.Type(*restart->Edit1, "8");
        EXPECT_EQ(restart->Edit1->Text(), "8");
        person.Key(*restart->Edit1, Person::Named(ui::Key::Tab));
        person.Type(*restart->Edit2, "90");
        person.Click(*restart->BitBtn1);
    });
    // No restart at line 8.
    Who().Expect([](Person& person, const ModalSeen&) { person.ClickButton("OK"); });
    Who().Expect([&](Person& person, const ModalSeen& dialog) {
        dnc::RestartDialog* restart = RestartDialogOf(dialog);
        ASSERT_NE(restart, nullptr);
        proposed = restart->Edit1->Text();
        EXPECT_EQ(restart->Edit2->Text(), "90");
        person.PressKey(Person::Named(ui::Key::Enter));
    });
    // The preamble.
    Who().Expect([](Person& person, const ModalSeen&) { person.ClickButton("OK"); });
    ASSERT_TRUE(PumpUntil([&] { return nc.Form().ProgressBar1->Position() >= 3 * 246; }));
    Who().Click(*nc.Form().BitBtn12);
    ASSERT_TRUE(PumpUntil([&] { return Who().AllAnswered(); }));
    ASSERT_TRUE(PumpUntil([&] { return !nc.Form().Dnc().Running(); }));

    const std::vector<std::string> texts = SeenTexts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(texts[2].starts_with("No restart at line 8: ")) << texts[2];
    EXPECT_EQ(proposed, "7");
    dnc::RestartOptions options;
    options.plungeFeed = 90.0;
    const dnc::RestartPlan plan = dnc::PlanRestart(program, 7, options);
    ASSERT_TRUE(plan.ok) << plan.refusal;
    EXPECT_NE(texts[4].find(GbkDisplayText(plan.preamble)), std::string::npos) << texts[4];
    const auto restarts = w.Records("dnc-restart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].restartLine, 7);
    EXPECT_TRUE(restarts[0].ok);
}

}  // namespace
}  // namespace ncferry::app::testing
