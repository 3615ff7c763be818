// Exchanges never overlap: while one waits on the serial link (which lets the window handle
// its events) or a send lets the window work between blocks, every other control that would
// talk to the NC, or take its link away, says so and does nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "app/exchange_gate.h"
#include "app/form2.h"
#include "app/gbk_text.h"
#include "dnc/gui/dnc_worker.h"
#include "nc_window.h"
#include "protocol/nc_lock.h"

namespace ncferry::app::testing {
namespace {

const std::string kBusy(kBusyText);

struct Clicked {
    const char* name;
    std::function<void(SimWindow&)> act;
    // Real key or mouse events: the window takes no input while the exchange runs, so they
    // do not even reach the handler.
    bool input = false;
};

void Select(TForm1& f, const char* row) {
    f.ListView1->Select({RowOf(*f.ListView1, row)});
}

TEST(Busy, OtherControlsWaitForTheExchangeOnTheSerialLink) {
    // The root listing after the set-up below waits 300 ms for its reply (request 4).
    SimWindow nc(Via::Serial, {"--fault", "delay@4", "--fault-delay", "300"});
    fs::create_directories(nc.Nc("PRG"));
    WriteBytes(nc.Nc("A.NC"), "G00");
    TForm1& f = nc.Form();
    f.Edit2->SetText(std::string("1"));
    f.BitBtn2->Click();  // request 1: device 1 answers
    f.BitBtn7->Click();  // requests 2 and 3
    ClickRow(f, std::string("A.NC"));
    f.Memo1->SetText(std::string("G01"));
    f.ListView2->Select({0});
    ASSERT_EQ(nc.Requests().size(), 3u);
    nc.Platform().shown.clear();
    WriteCounter writes(nc.w->dir.Path());

    const std::vector<Clicked> clicks = {
        {"Root", [](SimWindow& n) { n.Form().BitBtn7->Click(); }},
        {"Up", [](SimWindow& n) { n.Form().BitBtn8->Click(); }},
        {"Enter",
         [](SimWindow& n) {
             Select(n.Form(), "PRG");
             Trigger(n.Form().N4);
         }},
        {"Read",
         [](SimWindow& n) {
             Select(n.Form(), "A.NC");
             Trigger(n.Form().N4);
         }},
        {"SendFile", [](SimWindow& n) { n.Form().BitBtn4->Click(); }},
        {"SaveAs", [](SimWindow& n) { n.Form().BitBtn10->Click(); }},
        {"DeleteFile",
         [](SimWindow& n) {
             Select(n.Form(), "A.NC");
             Trigger(n.Form().N5);
         }},
        {"CreateDir", [](SimWindow& n) { Trigger(n.Form().NC1); }},
        {"DeleteDir",
         [](SimWindow& n) {
             Select(n.Form(), "PRG");
             Trigger(n.Form().N7);
         }},
        {"Search", [](SimWindow& n) { n.Form().BitBtn2->Click(); }},
        {"ChooseDevice", [](SimWindow& n) { DoubleClickDevice(n.Form(), std::string("1")); }, true},
        {"Net", [](SimWindow& n) { n.Form().RB2->SetChecked(true); }},
        {"Port", [](SimWindow& n) { Choose(n.Form().CB1, 4); }},
        {"Speed", [](SimWindow& n) { Choose(n.Form().CB2, 12); }},
        {"Device", [](SimWindow& n) { Retype(*n.Form().CB3, "2"); }, true},
    };
    std::vector<std::string> panels;
    bool ran = false;
    f.Defer([&] {
        ran = nc.State().gate.Busy();
        for (const Clicked& c : clicks) {
            f.StatusBar1->SetPanelText(1, std::string());
            c.act(nc);
            panels.push_back(f.StatusBar1->PanelText(1));
        }
    });

    f.BitBtn7->Click();
    ASSERT_TRUE(ran) << "the listing did not wait";
    ASSERT_EQ(panels.size(), clicks.size());
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(panels[i], clicks[i].input ? std::string() : kBusy) << clicks[i].name;
    }
    // Nothing was asked for, nothing else went to the NC, and the link is as it was.
    EXPECT_TRUE(nc.Platform().shown.empty());
    const auto requests = nc.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "%DirList%%\\");
    EXPECT_EQ(requests[1].block, 1);
    EXPECT_EQ(nc.Panel1(), std::string("Operation Successful"));
    EXPECT_EQ(RowNames(f), (std::vector<std::string>{"PRG", "A.NC"}));
    EXPECT_EQ(f.Memo1->Text(), std::string("G01"));

    AppState& s = nc.State();
    EXPECT_TRUE(f.RB1->Checked());
    EXPECT_FALSE(f.RB2->Checked());
    EXPECT_EQ(s.CurrentLinkMode(), protocol::LinkMode::Com);
    EXPECT_EQ(writes.Writes("IpAddr.dat"), 0);
    EXPECT_EQ(f.CB1->ItemIndex(), 2);
    EXPECT_EQ(f.CB2->ItemIndex(), 16);
    EXPECT_EQ(s.serial.PortNumber(), 3);
    EXPECT_TRUE(s.serial.IsOpen());
    EXPECT_EQ(f.CB3->Text(), std::string("1"));
    EXPECT_EQ(s.CurrentDeviceId, 1);
    EXPECT_EQ(s.engine.TimeoutMs(), 600);
    EXPECT_EQ(f.ListView2->RowCount(), 1);

    // Once the exchange is over, the same controls work again.
    Select(f, "PRG");
    Trigger(f.N4);
    EXPECT_EQ(s.directory.RemotePath(), "\\PRG\\");
    EXPECT_EQ(nc.Panel1(), std::string("Operation Successful"));
}

// A send lets the window handle its events between blocks; an operation started there waits.
TEST(Busy, SendingAFileRefusesOtherExchangesBetweenBlocks) {
    SimWindow nc;
    TForm1& f = nc.Form();
    const fs::path local = nc.tmp / "BIG.NC";
    WriteBytes(local, std::string(1000, 'b'));
    nc.Platform().fileAnswers.push_back((local.string()));
    nc.Platform().modalScripts.push_back(
        [](ui::Form& d) { static_cast<TForm2&>(d).BitBtn1->Click(); });
    std::string during;
    f.Defer([&] {
        f.BitBtn7->Click();
        during = f.StatusBar1->PanelText(1);
    });

    f.BitBtn4->Click();
    EXPECT_EQ(during, kBusy);
    EXPECT_EQ(ReadBytes(nc.Nc("BIG.NC")), std::string(1000, 'b'));
    std::vector<long long> blocks;
    for (const Traced& r : nc.Requests()) blocks.push_back(r.block);
    // Header, five blocks, then the one listing of the send itself.
    EXPECT_EQ(blocks, (std::vector<long long>{0, 1, 2, 3, 4, 5, 0, 1}));
    EXPECT_GT(nc.Platform().pumps, 0);
}

}  // namespace
}  // namespace ncferry::app::testing

namespace ncferry::app::testing {
namespace {

// Another program holds the NC (the tool streaming a program, say): the window's operations
// and its DNC run say who, and send nothing.
TEST(Busy, AnotherProgramsHoldIsShownAndNothingIsSent) {
    SimWindow nc;
    TForm1& f = nc.Form();
    protocol::NcLock other;
    ASSERT_TRUE(other.Acquire(protocol::UdpLockKey("127.0.0.1", nc.sim->UdpPort(), 1),
                              "ncferry dnc PART.NC", 0));
    const std::string held =
        "NC busy: held by process " + std::to_string(::getpid()) + " (ncferry dnc PART.NC)";
    f.BitBtn7->Click();
    EXPECT_EQ(nc.Panel1(), held);
    f.BitBtn11->Click();
    EXPECT_EQ(nc.Panel1(), held);
    EXPECT_FALSE(f.Dnc().Running());
    EXPECT_FALSE(nc.State().gate.Busy());
    EXPECT_TRUE(nc.Requests().empty());

    other.Release();
    f.BitBtn7->Click();
    EXPECT_EQ(nc.Panel1(), std::string("Operation Successful"));
}

}  // namespace
}  // namespace ncferry::app::testing
