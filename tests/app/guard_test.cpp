// Nothing re-enters while the window's own operation talks to the NC: real clicks and key
// presses are not taken, a close becomes a stop followed by the close; and closing the window
// during a DNC run is bounded, asking the operator only when the NC will not take the abort
// block.
#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "app/form2.h"
#include "app/gbk_text.h"
#include "dnc/dnc_stream.h"
#include "dnc/gui/dnc_worker.h"
#include "dnc/gui/run_texts.h"
#include "nc_window.h"

namespace ncferry::app::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kAbortBlock = "block=268435455";

int CountAborts(const std::vector<Traced>& requests) {
    int n = 0;
    for (const Traced& r : requests) n += r.block == 0x0FFFFFFF;
    return n;
}

// During a send: a real click on the device table editor's button, a real click on the root
// button, and a key press go nowhere; the send runs to its end undisturbed.
TEST(InputGuard, ClicksAndKeysDuringATransferAreNotTaken) {
    SimWindow nc;
    TForm1& f = nc.Form();
    ASSERT_TRUE(f.BitBtn9->Enabled());  // Net mode
    const fs::path local = nc.tmp / "BIG.NC";
    WriteBytes(local, std::string(246 * 400, 'b'));
    nc.Platform().fileAnswers.push_back((local.string()));
    std::size_t seenThen = 0;
    nc.Platform().modalScripts.push_back([&](ui::Form& d) {
        // Comes with the first event the send lets through, once it is under way.
        f.Defer([&] {
            seenThen = nc.sim->TraceLines().size();
            Who().Click(*f.BitBtn9);
            Who().Click(*f.BitBtn7);
            Who().Type(*f.CB3, "5");
        });
        static_cast<TForm2&>(d).BitBtn1->Click();
    });
    f.BitBtn4->Click();
    ASSERT_GT(seenThen, 0u) << "the clicks came before the transfer";
    ASSERT_LT(seenThen, 400u) << "the clicks came after the transfer";
    // Only the send's own dialogs: the file choice and the save-path dialog.
    const auto modals = nc.Platform().Of(Shown::Kind::Modal);
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].text, std::string("Form2"));
    EXPECT_EQ(f.CB3->Text(), std::string("1"));
    EXPECT_EQ(ReadBytes(nc.Nc("BIG.NC")), std::string(246 * 400, 'b'));
    EXPECT_EQ(nc.Panel1(), std::string("Operation Successful"));
    // After it the same button works again.
    Who().Click(*f.BitBtn9);
    EXPECT_EQ(nc.Platform().Of(Shown::Kind::Modal).size(), 2u);
}

// A close during a read stops it with the abort block, then the window closes and lets the
// port go; over the serial link, where the wait itself lets the window handle its events.
TEST(InputGuard, CloseDuringAReadStopsItThenCloses) {
    for (const Via via : {Via::Udp, Via::Serial}) {
        SimWindow nc(via);
        WriteBytes(nc.Nc("BIG.NC"), std::string(246 * 2000, 'r'));
        TForm1& f = nc.Form();
        f.BitBtn7->Click();
        nc.Requests();
        bool refused = false;
        bool asked = false;
        // Asked once the read runs: the bar's first step, the close when the window next
        // handles its events.
        WatchBar(*f.ProgressBar1, [&](std::int64_t) {
            if (asked) return;
            asked = true;
            f.Defer([&] { refused = !f.Close(); });
        });

        DoubleClickRow(f, std::string("BIG.NC"));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(refused) << "the window closed under the read";
        // The read ended with the abort block, long before its 2,000 blocks.
        const auto requests = nc.Requests();
        EXPECT_EQ(CountAborts(requests), 1);
        EXPECT_LT(requests.size(), 1000u);
        EXPECT_TRUE(f.Visible());
        EXPECT_TRUE(nc.State().serial.IsOpen() || via == Via::Udp);

        ASSERT_TRUE(PumpUntil([&] { return !f.Visible(); }));
        EXPECT_FALSE(nc.State().serial.IsOpen());
    }
}

// The DNC run, and closing the window while it runs.
struct DncClose {
    // Not shown: these run under the thread checker too.
    explicit DncClose(std::vector<std::string> simArgs)
        : nc(Via::Udp, std::move(simArgs), {{1, "127.0.0.1"}}, false) {
        const fs::path program = nc.tmp / "A.NC";
        WriteBytes(program, std::string(246 * 20, 'G'));
        nc.Platform().fileAnswers.push_back((program.string()));
    }
    // Starts the run and waits until the NC has seen `requests` requests.
    void StartAndAwait(std::size_t requests) {
        nc.Form().BitBtn11->Click();
        ASSERT_TRUE(PumpUntil([&] { return nc.sim->TraceLines().size() >= requests; }));
    }
    std::vector<Shown> CloseQuestions() {
        std::vector<Shown> out;
        for (const Shown& s : nc.Platform().Of(Shown::Kind::Message))
            if (s.text == std::string(dnc::kCloseAnywayText)) out.push_back(s);
        return out;
    }

    SimWindow nc;
};

// A close while a run streams asks first; its default, No, keeps the run going.
TEST(DncCloseWindow, AsksBeforeStoppingARun) {
    DncClose d({"--dnc-pace", "40"});
    d.StartAndAwait(3);
    EXPECT_FALSE(d.nc.Form().Close());
    const auto asked = d.nc.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, std::string(dnc::kCloseDuringRunText));
    EXPECT_EQ(asked[0].buttons, Platform::Buttons::YesNo);
    EXPECT_TRUE(d.nc.Form().Dnc().Running());
    EXPECT_TRUE(d.nc.State().serial.IsOpen());  // FormClose did not run
    // The run goes on to its end, whole.
    ASSERT_TRUE(PumpUntil([&] { return !d.nc.Form().Dnc().Running(); }));
    EXPECT_EQ(CountAborts(d.nc.Requests()), 0);
    EXPECT_EQ(d.nc.Panel1(), std::string("Operation Successful"));
}

// An NC that falls silent: once the operator says yes, the close stops the run with the
// normal settings and the window closes once they are spent, without another question.
TEST(DncCloseWindow, SilentNcEndsWithinTheNormalRetries) {
    DncClose d({"--silent-from", "4"});
    d.StartAndAwait(4);
    d.nc.Platform().messageAnswers = {kModalYes};
    const auto start = Clock::now();
    EXPECT_TRUE(d.nc.Form().Close());
    const auto waited = Clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(d.nc.Form().Dnc().Running());
    EXPECT_TRUE(d.CloseQuestions().empty());
    EXPECT_EQ(d.nc.Platform().Of(Shown::Kind::Message).size(), 1u);
}

// Feed hold: the NC takes no block, the abort block neither. After the bound the operator is
// asked; "keep waiting" waits once more, "close anyway" closes.
TEST(DncCloseWindow, FeedHoldAsksWhetherToCloseAnyway) {
    DncClose d({"--dnc-hold", "2"});
    d.StartAndAwait(4);
    d.nc.Platform().messageAnswers = {kModalYes, kModalCancel, kModalOk};
    EXPECT_TRUE(d.nc.Form().Close());
    EXPECT_FALSE(d.nc.Form().Dnc().Running());
    const auto asked = d.CloseQuestions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].buttons, Platform::Buttons::OkCancel);
    EXPECT_GE(CountAborts(d.nc.Requests()), 2);
    EXPECT_FALSE(d.nc.State().serial.IsOpen());  // the close ran to its end
}

// No thread for the run: nothing is left claimed, and the next start works.
TEST(DncWorkerStart, AFailedThreadLeavesNothingSet) {
    DncClose d({});
    TForm1& f = d.nc.Form();
    f.Dnc().SetThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    f.BitBtn11->Click();
    EXPECT_FALSE(f.Dnc().Running());
    EXPECT_FALSE(d.nc.State().gate.Busy());
    EXPECT_TRUE(f.BitBtn11->Enabled());
    EXPECT_EQ(d.nc.Panel1(), std::string(dnc::kNoThreadText));

    f.Dnc().SetThreadStarter([](std::function<void()> fn) { return std::thread(std::move(fn)); });
    // The run's result is shown once the NC is free again, so no click can cover it.
    bool freeWhenShown = false;
    const auto tooltip = f.StatusBar1->OnPanelChanged;
    f.StatusBar1->OnPanelChanged = [&, tooltip](int panel) {
        if (tooltip) tooltip(panel);
        if (panel == 1 && f.StatusBar1->PanelText(1) == "Operation Successful")
            freeWhenShown = !d.nc.State().gate.Busy();
    };
    f.BitBtn11->Click();
    ASSERT_TRUE(PumpUntil([&] { return !f.Dnc().Running(); }));
    EXPECT_TRUE(freeWhenShown);
    EXPECT_EQ(d.nc.Panel1(), std::string("Operation Successful"));
}

}  // namespace
}  // namespace ncferry::app::testing
