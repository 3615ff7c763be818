// The DNC run on its worker thread, its stop, the test run, the state query and the test
// datagram buttons, through the window against the simulated NC.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app_state.h"
#include "app/app_support.h"
#include "app/form1.h"
#include "app/form2.h"
#include "dnc/gui/dnc_worker.h"
#include "support/sim_process.h"
#include "support/udp_peer.h"

namespace ncferry::app::testing {
namespace {

using ncferry::testing::SimProcess;
// The trace writes block numbers in decimal; this is 0x0FFFFFFF, the number a stopped run offers
// in place of its next block.
constexpr const char* kAbortBlock = "block=268435455";

// Picks out of the simulator's trace the requests that offer program data, in the order they came.
// Block 0, the header, is left out. A block the NC refuses and the run offers again has a line for
// each offer, so the count is of offers and not of blocks taken.
std::vector<std::string> DataBlockLines(const SimProcess& sim) {
    std::vector<std::string> out;
    for (const auto& line : sim.TraceLines()) {
        if (line.find("fn=0x25") != std::string::npos && line.find("block=0 ") == std::string::npos)
            out.push_back(line);
    }
    return out;
}

struct DncWindow {
    explicit DncWindow(std::vector<std::string> simArgs) : sim(WithUdp(std::move(simArgs))) {
        w = std::make_unique<Window>(std::vector<std::pair<int, std::string>>{}, sim.UdpPort());
        WriteBytes(w->TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
        w->Start();
    }
    static std::vector<std::string> WithUdp(std::vector<std::string> args) {
        args.insert(args.end(), {"--udp", "127.0.0.1:0"});
        return args;
    }
    TForm1& Form() { return w->app->Form1(); }
    AppState& State() { return w->app->State(); }
    ScriptedPlatform& Platform() { return w->platform; }
    std::string Program(const std::string& name, const std::string& text) {
        const auto path = w->dir / name;
        WriteBytes(path, text);
        return path.string();
    }
    // Clicks start and lets the run go to its end.
    bool RunToEnd() {
        Form().BitBtn11->Click();
        return PumpUntil([&] { return !Form().Dnc().Running(); });
    }
    std::string Panel1() { return Form().StatusBar1->PanelText(1); }

    // The order matters: sim is built first because w needs its port, and members are destroyed in
    // reverse, so the window goes before the NC it talks to.
    SimProcess sim;
    std::unique_ptr<Window> w;
};

TEST(DncWindow, RunStreamsTheProgramAndRestoresTheNormalSettings) {
    TempDir out;
    const std::string dncOut = (out / "taken.nc").string();
    DncWindow d({"--dnc-out", dncOut});
    const std::string text = "%\r\nO0001\r\nG00 X0 Y0\r\n" + std::string(500, 'Z') + "\r\nM30\r\n";
    d.Platform().fileAnswers.push_back(d.Program("A.NC", text));
    ASSERT_TRUE(d.RunToEnd());

    EXPECT_EQ(d.Panel1(), "Operation Successful");
    EXPECT_TRUE(d.Form().BitBtn11->Enabled());
    EXPECT_EQ(d.State().engine.RetryCount(), 10);
    EXPECT_EQ(d.State().engine.TimeoutMs(), 0);
    EXPECT_EQ(d.Form().ProgressBar1->Position(), d.Form().ProgressBar1->Max());
    EXPECT_EQ(d.Form().ProgressBar1->Max(), static_cast<std::int64_t>(text.size()));
    // The leading "%" goes out as CR, and the echo builds up the program in Memo1.
    std::string expected = text;
    expected[0] = '\r';
    EXPECT_EQ(ReadBytes(dncOut), expected);
    EXPECT_TRUE(d.Form().Memo1->Text().starts_with("\n\nO0001\nG00 X0 Y0\n"));
    EXPECT_EQ(DataBlockLines(d.sim).size(), 3u);
    EXPECT_FALSE(d.State().gate.Busy());
}

TEST(DncWindow, EmptyProgramSendsTheHeaderOnly) {
    DncWindow d({});
    d.Platform().fileAnswers.push_back(d.Program("E.NC", ""));
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Panel1(), "Operation Successful");
    EXPECT_TRUE(DataBlockLines(d.sim).empty());
    // A full bar, not a busy animation of a 0..0 range.
    EXPECT_GT(d.Form().ProgressBar1->Max(), 0);
    EXPECT_EQ(d.Form().ProgressBar1->Position(), d.Form().ProgressBar1->Max());
}

// Blocks are 246 bytes. A line end whose CR closes one block and whose LF opens the next is one
// line break, and a lone CR is one wherever it falls; a two-byte character cut by a block
// boundary shows whole, and blocks of GBK text and of plain ASCII follow one another in the
// memo as the program has them.
TEST(DncWindow, EchoJoinsWhatABlockBoundaryCuts) {
    const std::string a245(245, 'A');
    const std::string dao = "\xB5\xB6";  // 刀 in GBK
    const std::string daoJu = dao + "\xBE\xDF";
    const struct {
        const char* name;
        std::string program;
        std::string memo;
    } cases[] = {
        {"CR LF split", a245 + "\r\n" + "B\r\n", a245 + "\nB\n"},
        {"lone CRs", "X\rY\r\rZ\r\n", "X\nY\n\nZ\n"},
        {"lone CR closing a block", a245 + "\rB\r\n", a245 + "\nB\n"},
        {"lone CR closing the program", a245 + "\r", a245 + "\n"},
        {"CR LF split after GBK text", std::string(243, 'A') + dao + "\r\nB",
         std::string(243, 'A') + "刀\nB"},
        {"character split", a245 + daoJu + "\r\nC\r\n", a245 + "刀具\nC\n"},
        {"GBK block, then ASCII",
         daoJu + "\r\n" + std::string(250, 'D') + "\r\n" + std::string(300, 'E'),
         "刀具\n" + std::string(250, 'D') + "\n" + std::string(300, 'E')},
        {"lead byte before a split CR LF", std::string(244, 'A') + "\xB5\r\nB",
         std::string(244, 'A') + "\xEF\xBF\xBD\nB"},
        {"program ends inside a character", "AB\xB5", "AB\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        DncWindow d({});
        d.Platform().fileAnswers.push_back(d.Program("S.NC", c.program));
        ASSERT_TRUE(d.RunToEnd()) << c.name;
        EXPECT_EQ(d.Form().Memo1->Text(), c.memo) << c.name;
    }
}

TEST(DncWindow, AbnormalStateEndsTheRunWithItsText) {
    DncWindow d({"--abnormal", "1:7"});
    d.Platform().fileAnswers.push_back(d.Program("B.NC", std::string(600, 'G')));
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Panel1(), "下位机出现异常状态 异常代码:7");
    EXPECT_TRUE(d.Form().BitBtn11->Enabled());
    EXPECT_EQ(d.State().engine.RetryCount(), 10);
    EXPECT_EQ(DataBlockLines(d.sim).size(), 1u);
}

TEST(DncWindow, CancelledFileChoiceMakesNoExchange) {
    DncWindow d({});
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Panel1(), "Operation Successful");
    EXPECT_TRUE(d.Form().BitBtn11->Enabled());
    EXPECT_TRUE(d.sim.TraceLines().empty());
    EXPECT_EQ(d.Platform().Of(Shown::Kind::OpenFile).size(), 1u);
}

TEST(DncWindow, MissingFileIsReportedAndNothingSent) {
    DncWindow d({});
    d.Platform().fileAnswers.push_back((d.w->dir / "NONE.NC").string());
    ASSERT_TRUE(d.RunToEnd());
    const auto boxes = d.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "此文件不存在!!!!");
    EXPECT_EQ(boxes[0].caption, "文件操作错误");
    EXPECT_TRUE(d.sim.TraceLines().empty());
}

TEST(DncWindow, StopWhileTheNcRefusesOffersTheAbortBlockUntilTaken) {
    // The NC takes no block for a minute: every offer of block 1 is refused.
    DncWindow d({"--dnc-pace", "60000"});
    d.Platform().fileAnswers.push_back(d.Program("C.NC", std::string(600, 'X')));
    d.Form().BitBtn11->Click();
    ASSERT_TRUE(PumpUntil([&] { return DataBlockLines(d.sim).size() >= 3; }));
    d.Form().BitBtn12->Click();
    EXPECT_TRUE(d.Form().BitBtn11->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return !d.Form().Dnc().Running(); }));

    const auto blocks = DataBlockLines(d.sim);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_NE(blocks.back().find(kAbortBlock), std::string::npos) << blocks.back();
    // The stop, not a success: the NC got no further than line 1.
    EXPECT_EQ(d.Panel1(), "DNC run stopped by the operator at line 1");
    // The bar stays where the stream stopped: the NC took no block.
    EXPECT_EQ(d.Form().ProgressBar1->Position(), 0);
}

TEST(DncWindow, StopWhileTheNcTakesEveryBlockSendsOneAbortBlock) {
    DncWindow d({"--dnc-pace", "20"});
    d.Platform().fileAnswers.push_back(d.Program("D.NC", std::string(246 * 200, 'Y')));
    d.Form().BitBtn11->Click();
    ASSERT_TRUE(PumpUntil([&] { return d.Form().ProgressBar1->Position() >= 246 * 2; }));
    d.Form().BitBtn12->Click();
    ASSERT_TRUE(PumpUntil([&] { return !d.Form().Dnc().Running(); }));
    // Offers in order, each repeated while the NC paces itself: 1, 2, ..., k, then the abort
    // block in place of k + 1, and nothing after it.
    std::vector<long> offered;
    for (const auto& line : DataBlockLines(d.sim)) {
        const long block = std::stol(line.substr(line.find("block=") + 6));
        if (offered.empty() || offered.back() != block) offered.push_back(block);
    }
    ASSERT_GE(offered.size(), 3u);
    EXPECT_EQ(offered.back(), 0x0FFFFFFF);
    for (std::size_t i = 0; i + 1 < offered.size(); ++i) EXPECT_EQ(offered[i], static_cast<long>(i + 1));
    EXPECT_LT(offered.size(), 200u);
}

TEST(DncWindow, StopWhileTheFileDialogIsOpen) {
    DncWindow d({});
    d.Platform().fileAnswers.push_back(d.Program("F.NC", std::string(300, 'W')));
    d.Platform().whileFileDialogOpen = [&] { d.Form().BitBtn12->Click(); };
    ASSERT_TRUE(d.RunToEnd());
    const auto blocks = DataBlockLines(d.sim);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(blocks[0].find(kAbortBlock), std::string::npos);
    EXPECT_EQ(d.State().engine.RetryCount(), 10);
}

TEST(DncWindow, SecondStartWhileARunWindsDownIsRefused) {
    DncWindow d({"--dnc-pace", "60000"});
    d.Platform().fileAnswers.push_back(d.Program("G.NC", std::string(600, 'V')));
    d.Form().BitBtn11->Click();
    ASSERT_TRUE(PumpUntil([&] { return !DataBlockLines(d.sim).empty(); }));
    // Other operations keep off the NC while the run streams.
    d.Form().BitBtn3->Click();
    EXPECT_EQ(d.Panel1(), std::string(kBusyText));
    d.Form().BitBtn12->Click();
    d.Form().BitBtn11->Click();  // enabled again by the stop, while the run still ends
    EXPECT_EQ(d.Platform().Of(Shown::Kind::OpenFile).size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !d.Form().Dnc().Running(); }));
    EXPECT_EQ(d.Platform().Of(Shown::Kind::OpenFile).size(), 1u);
}

TEST(DncWindow, EchoClearsMemoPastItsLimit) {
    for (const int prefill : {1048576, 1048577}) {
        DncWindow d({});
        const auto fill = [&] { d.Form().Memo1->SetText(std::string(prefill, 'm')); };
        fill();
        d.Platform().fileAnswers.push_back(d.Program("H.NC", "G01"));
        // The start clears Memo1 itself; fill it again as the run's first echo arrives.
        d.Platform().whileFileDialogOpen = fill;
        ASSERT_TRUE(d.RunToEnd());
        if (prefill == 1048576) {
            EXPECT_EQ(d.Form().Memo1->Length(), static_cast<std::size_t>(prefill) + 3);
        } else {
            EXPECT_EQ(d.Form().Memo1->Text(), "G01");
        }
    }
}

TEST(DncWindow, TestRunSendsTheProgramAsItIsAndAsksForAName) {
    TempDir out;
    const std::string dncOut = (out / "taken.nc").string();
    DncWindow d({"--dnc-out", dncOut});
    const std::string text = "%O0002\r\nM30\r\n";
    d.Platform().fileAnswers.push_back(d.Program("T.NC", text));
    std::string proposed;
    bool speedButtonShown = true;
    d.Platform().modalScripts.push_back([&](ui::Form& dialog) {
        auto& form2 = dynamic_cast<TForm2&>(dialog);
        proposed = form2.Edit1->Text();
        speedButtonShown = form2.SpeedButton1->Visible();
        form2.BitBtn1->Click();
    });
    d.Form().BitBtn5->Click();
    EXPECT_EQ(proposed, "\\T.NC");
    EXPECT_FALSE(speedButtonShown);
    EXPECT_EQ(ReadBytes(dncOut), text);
    EXPECT_EQ(d.Panel1(), "Operation Successful");
    EXPECT_TRUE(d.Form().Memo1->Text().empty());

    // Cancel in the name dialog: nothing goes out.
    const auto before = d.sim.TraceLines().size();
    d.Platform().fileAnswers.push_back(d.Program("T.NC", text));
    d.Platform().modalScripts.push_back(
        [](ui::Form& dialog) { dynamic_cast<TForm2&>(dialog).BitBtn2->Click(); });
    d.Form().BitBtn5->Click();
    EXPECT_EQ(d.sim.TraceLines().size(), before);
}

TEST(DncWindow, TestRunStopsOnEscWhileRefused) {
    DncWindow d({"--dnc-pace", "60000"});
    d.Platform().fileAnswers.push_back(d.Program("S.NC", std::string(600, 'U')));
    d.Platform().modalScripts.push_back(
        [](ui::Form& dialog) { dynamic_cast<TForm2&>(dialog).BitBtn1->Click(); });
    d.Platform().escape = true;  // held from the start: block 1 goes out as the abort block
    d.Form().BitBtn5->Click();
    const auto blocks = DataBlockLines(d.sim);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(blocks[0].find(kAbortBlock), std::string::npos);
}

TEST(DncWindow, StateQuery) {
    DncWindow d({"--state", "00010203040506070700000000000001"});
    d.Form().StatusBar1->SetPanelText(1, "before");
    d.Form().BitBtn3->Click();
    EXPECT_EQ(d.Panel1(), "before");  // success shows nothing
    EXPECT_EQ(d.State().NCState.AbnormalCode(), 7);
    EXPECT_EQ(d.State().NCState.NextBlockReady(), 1);

    d.State().engine.SetLinkSettings(1, 0, 0);
    d.State().udp.UdpSetTarget("127.0.0.2");  // nobody answers there
    d.Form().BitBtn3->Click();
    EXPECT_EQ(d.Panel1(), "0xff,Overtime Error 代码5f");
}

TEST(DncWindow, TestDatagramsAndTheClock) {
    ncferry::testing::UdpPeer peer;  // the test peer
    Window w;
    w.options.testPeerPort = peer.Port();
    w.Start();
    TForm1& f = w.app->Form1();

    f.Button2->Click();
    const auto datagram = peer.Receive();
    ASSERT_EQ(datagram.size(), 43u);
    EXPECT_EQ(datagram[42], 42);
    const std::uint8_t frameNumber = datagram[0];
    peer.Reply(datagram);

    // Past the limit the memo is cleared first; at the limit it is not.
    const std::string number = std::to_string(frameNumber);
    f.Memo1->SetText(std::string(102401, 'm'));
    f.Button3->Click();
    EXPECT_EQ(f.Memo1->Text(), "接收数据:43 byte 帧号:" + number);

    // The limit counts the memo's units: the Chinese line is fewer units than bytes.
    f.Memo1->SetText(std::string(102400, 'm'));
    f.Button3->Click();  // nothing comes: about two seconds
    const std::string silent = "未接收到返回 发送帧号:" + number;
    EXPECT_TRUE(f.Memo1->Text().ends_with("\n" + silent)) << f.Memo1->Text().substr(102390);
    EXPECT_EQ(f.Memo1->Length(), 102400 + 1 + ui::MemoUnits(silent));
    EXPECT_LT(ui::MemoUnits(silent), silent.size());

    f.Memo1->Clear();
    f.BitBtn6->Click();
    const std::string clock = f.Memo1->Text();
    ASSERT_FALSE(clock.empty());
    EXPECT_EQ(clock.find_first_not_of("0123456789"), std::string::npos) << clock;
    EXPECT_LE(std::stoull(clock), 0xFFFFFFFFull);
}

}  // namespace
}  // namespace ncferry::app::testing
