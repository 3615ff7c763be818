// Moving file content between the window and the NC: reading a file into Memo1, sending a
// local file, sending the memo's text, and the Esc key that stops each of them.
#include <gtest/gtest.h>

#include <ostream>

#include "app/form2.h"
#include "browser/gui/window_progress.h"
#include "nc_window.h"
#include "scripted_udp_nc.h"

namespace ncferry::app::testing {
namespace {

const std::string kOk = std::string("Operation Successful");
const std::string kBusyRefusal = std::string("0x06,Device Busy Cannot Operation 代码6");

// The NC refuses request `first` and every resend of it.
std::vector<std::string> Refusals(int first) {
    std::vector<std::string> args;
    for (int n = first; n < first + 6; ++n) {
        args.push_back("--fault");
        args.push_back("exception@" + std::to_string(n));
    }
    return args;
}

std::vector<long long> Blocks(const std::vector<Traced>& requests) {
    std::vector<long long> blocks;
    for (const Traced& r : requests) blocks.push_back(r.block);
    return blocks;
}

bool ProgressFull(TForm1& f) {
    return f.ProgressBar1->Position() == f.ProgressBar1->Max();
}

// Lists the root and double-clicks the file's row; the question is answered with `answer`.
void ReadByDoubleClick(SimWindow& nc, const std::string& file, int answer = kModalOk) {
    nc.Form().BitBtn7->Click();
    nc.Requests();
    nc.Platform().shown.clear();
    nc.Platform().messageAnswers.push_back(answer);
    DoubleClickRow(nc.Form(), file);
}

struct ReadCase {
    const char* name;
    std::string content;  // of \PROG.NC
    std::string memo;     // as the memo shows it
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFile, AsksThenShowsTheTextBlockByBlock) {
    const ReadCase& c = GetParam();
    SimWindow nc;
    WriteBytes(nc.Nc("PROG.NC"), c.content);
    nc.Form().Memo1->SetText(std::string("old text"));

    ReadByDoubleClick(nc, std::string("PROG.NC"));
    const auto boxes = nc.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("确定读取远程文件吗？：\\PROG.NC"));
    EXPECT_EQ(boxes[0].caption, std::string("读远程文件？"));
    EXPECT_EQ(boxes[0].buttons, Platform::Buttons::OkCancel);

    const auto requests = nc.Requests();
    const long long blocks = static_cast<long long>((c.content.size() + 245) / 246);
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(1 + blocks));
    EXPECT_EQ(requests[0].text, "\\PROG.NC");
    for (long long i = 1; i <= blocks; ++i)
        EXPECT_EQ(requests[static_cast<std::size_t>(i)].block, i);

    EXPECT_EQ(nc.Form().Memo1->Text(), c.memo);
    EXPECT_TRUE(ProgressFull(nc.Form()));
    EXPECT_EQ(nc.Panel1(), kOk);
    // The memo takes typing again, and its own edits can be undone.
    EXPECT_FALSE(nc.Form().Memo1->ReadOnly());
    EXPECT_TRUE(UndoKept(*nc.Form().Memo1));
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, ReadFile,
    ::testing::Values(ReadCase{"Lines", "N10 G01 X1\r\nN20 G02 Y2\r\nM30\r\n",
                               std::string("N10 G01 X1\nN20 G02 Y2\nM30\n")},
                      ReadCase{"Empty", "", std::string()},
                      // CR and LF in two blocks are one line end.
                      ReadCase{"CrLfAcrossBlocks", std::string(245, 'a') + "\r\nb",
                               std::string(245, 'a') + std::string("\nb")},
                      // The two bytes of 啊 (B0 A1) in two blocks are one character.
                      ReadCase{"CharacterAcrossBlocks", std::string(245, 'a') + "\xB0\xA1x",
                               std::string(245, 'a') + std::string("啊x")},
                      ReadCase{"Chinese", "\xD6\xD0\xCE\xC4 G01\r\n", std::string("中文 G01\n")},
                      // A zero byte ends the text of its block; the next block counts again.
                      ReadCase{"ZeroByteEndsItsBlock",
                               "AB" + std::string(1, '\0') + std::string(243, 'c') + "EF",
                               std::string("ABEF")}),
    [](const auto& info) { return std::string(info.param.name); });

// The text goes into the memo a paint at a time; a CR LF or a two-byte character that a
// block boundary cuts, with a paint between the two blocks, is still one line end or one
// character.
TEST(ReadFile, CutsAtAPaintLeaveLinesAndCharactersWhole) {
    const ui::ControlRow controls[] = {{"Memo1", ui::ControlKind::Memo, {0, 0, 200, 100}}};
    ui::Form form(
        Kit(), {.name = "Memo", .caption = "", .bounds = {0, 0, 200, 100}, .controls = controls});
    ui::Memo& memo = form.Get<ui::Memo>("Memo1");
    memo.SetText("before");
    {
        MemoAppender appender(&memo);
        EXPECT_TRUE(memo.ReadOnly());
        const auto block = [](std::string text) {
            text.resize(247, '\0');
            return text;
        };
        appender.Append(block("N10\r"));
        appender.Show();
        appender.Append(block("\nN20 \xB0"));
        appender.Show();
        appender.Append(block("\xA1\r"));
        appender.Finish();
    }
    EXPECT_EQ(memo.Text(), std::string("N10\nN20 啊\n"));
    EXPECT_FALSE(memo.ReadOnly());
}

TEST(ReadFile, TheMemoHoldsTheFileAsItCame) {
    SimWindow nc;
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "N" + std::to_string(i * 10) + " G01 X" + std::to_string(i) + "\r\n";
    fs::create_directories(nc.Nc("PRG"));
    WriteBytes(nc.Nc("PRG/LONG.CNC"), content);
    nc.Form().BitBtn7->Click();
    DoubleClickRow(nc.Form(), std::string("PRG"));
    ClickRow(nc.Form(), std::string("LONG.CNC"));
    // The menu's "Read NC System File" reads the row selected.
    Trigger(nc.Form().N4);
    EXPECT_EQ(nc.Form().Memo1Text(), content);
    EXPECT_EQ(nc.Panel1(), kOk);
}

TEST(ReadFile, CancelledReadsNothing) {
    SimWindow nc;
    WriteBytes(nc.Nc("PROG.NC"), "text");
    nc.Form().Memo1->SetText(std::string("kept"));
    ReadByDoubleClick(nc, std::string("PROG.NC"), kModalCancel);
    EXPECT_TRUE(nc.Requests().empty());
    EXPECT_EQ(nc.Form().Memo1->Text(), std::string("kept"));
    EXPECT_EQ(nc.Panel1(), kOk);  // of the listing
}

// Esc held down while block 3 of 10 is due: blocks 1 and 2 arrive, the abort block goes in
// place of block 3, and the read ends like a complete one.
TEST(ReadFile, EscAtBlockThreeOfTen) {
    SimWindow nc;
    const std::string content =
        std::string(246, '1') + std::string(246, '2') + std::string(1968, '3');
    fs::create_directories(nc.Nc("PRG"));
    WriteBytes(nc.Nc("PRG/TEN.NC"), content);
    nc.Form().BitBtn7->Click();
    DoubleClickRow(nc.Form(), std::string("PRG"));
    nc.Requests();
    nc.Platform().escapeFromPoll = 3;
    DoubleClickRow(nc.Form(), std::string("TEN.NC"));

    const auto requests = nc.Requests();
    ASSERT_EQ(Blocks(requests), (std::vector<long long>{0, 1, 2, kAbortBlock}));
    EXPECT_EQ(requests[0].text, "\\PRG\\TEN.NC");
    EXPECT_EQ(nc.Form().Memo1->Text(), (content.substr(0, 492)));
    EXPECT_EQ(nc.Form().ProgressBar1->Max(), 2460);
    EXPECT_TRUE(ProgressFull(nc.Form()));
    EXPECT_EQ(nc.Panel1(), kOk);
}

TEST(ReadFile, FailedBlockKeepsWhatCameAndTheProgress) {
    // Root listing (2), the file's first request (3), block 1 (4); block 2 is refused.
    SimWindow nc(Via::Udp, Refusals(5));
    WriteBytes(nc.Nc("PROG.NC"), std::string(246, 'x') + std::string(246, 'y') + "z");
    ReadByDoubleClick(nc, std::string("PROG.NC"));
    EXPECT_EQ(Blocks(nc.Requests()), (std::vector<long long>{0, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(nc.Form().Memo1->Text(), std::string(246, 'x'));
    EXPECT_EQ(nc.Form().ProgressBar1->Position(), 246);
    EXPECT_EQ(nc.Form().ProgressBar1->Max(), 493);
    EXPECT_EQ(nc.Panel1(), kBusyRefusal);
}

// An NC whose blocks bring fewer bytes than its header announced: the memo does not hold the
// file, and the window does not say it does.
TEST(ReadFile, ShortReadIsNotReportedAsSuccess) {
    std::vector<std::uint8_t> record(20, 0);
    record[0] = 32;
    std::copy_n("SHORT", 5, record.begin() + 1);
    std::copy_n("NC", 2, record.begin() + 10);
    ScriptedUdpNc nc({{"%DirList%%\\", {record, 20}},
                      {"\\SHORT.NC", {std::vector<std::uint8_t>(300, 'x'), 400}}});
    Window w({}, nc.Port());
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    TForm1& f = w.Start().Form1();
    f.Show();
    f.BitBtn7->Click();
    DoubleClickRow(f, std::string("SHORT.NC"));
    EXPECT_EQ(f.Memo1->Text(), std::string(300, 'x'));
    EXPECT_EQ(f.StatusBar1->PanelText(1), std::string("Read incomplete: 300 of 400 bytes arrived"));
}

// A local file sent through the file-open dialog and the save-path dialog.
class SendFile : public ::testing::Test {
  protected:
    // Chooses `local` in the open dialog; the save-path dialog proposes a name, which the
    // script may change before OK.
    void Send(const fs::path& local, const std::string& remoteName = std::string()) {
        nc.Platform().fileAnswers.push_back((local.string()));
        nc.Platform().modalScripts.push_back([this, remoteName](ui::Form& d) {
            auto& form2 = static_cast<TForm2&>(d);
            proposed = form2.Edit1->Text();
            localSaveShown = form2.SpeedButton1->Visible();
            if (!remoteName.empty()) form2.Edit1->SetText(remoteName);
            form2.BitBtn1->Click();
        });
        nc.Form().BitBtn4->Click();
    }

    SimWindow nc;
    std::string proposed;
    bool localSaveShown = true;
};

struct SizeCase {
    const char* name;
    std::size_t size;
    std::vector<long long> blocks;  // header, data blocks
};

TEST_F(SendFile, SendsHeaderAndBlocksThenListsAgain) {
    const SizeCase cases[] = {
        {"Empty", 0, {0}}, {"FiveHundred", 500, {0, 1, 2, 3}}, {"OneBlock", 246, {0, 1}}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        for (std::size_t i = 0; i < c.size; ++i) content.push_back(static_cast<char>('A' + i % 26));
        const fs::path local = nc.tmp / c.name / "DROPGLUE.CNC";
        fs::create_directories(local.parent_path());
        WriteBytes(local, content);
        fs::remove(nc.Nc("DROPGLUE.CNC"));
        nc.Platform().shown.clear();
        nc.Requests();

        Send(local);
        const auto opens = nc.Platform().Of(Shown::Kind::OpenFile);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].caption, std::string("*.*|*.*|*.cnc|*.cnc|*.nc|*.nc"));
        EXPECT_EQ(proposed, std::string("\\DROPGLUE.CNC"));
        EXPECT_FALSE(localSaveShown);
        // Shown again for the next caller.
        EXPECT_FALSE(!nc.w->app->Form2().SpeedButton1->Visible());

        auto requests = nc.Requests();
        ASSERT_GE(requests.size(), c.blocks.size() + 1);
        const std::vector<Traced> writes(requests.begin(),
                                         requests.begin() + static_cast<long>(c.blocks.size()));
        EXPECT_EQ(Blocks(writes), c.blocks);
        for (const Traced& r : writes) EXPECT_EQ(r.fn, 0x25);
        EXPECT_EQ(writes[0].text, "\\DROPGLUE.CNC");
        EXPECT_EQ(requests[c.blocks.size()].text, "%DirList%%\\");
        EXPECT_EQ(ReadBytes(nc.Nc("DROPGLUE.CNC")), content);
        EXPECT_TRUE(ProgressFull(nc.Form()));
        EXPECT_EQ(nc.Panel1(), kOk);
        EXPECT_GE(RowOf(*nc.Form().ListView1, "DROPGLUE.CNC"), 0);
    }
}

TEST_F(SendFile, UnderAnotherNameInADirectory) {
    fs::create_directories(nc.Nc("PRG"));
    const fs::path local = nc.tmp / "part.nc";
    WriteBytes(local, "G00 X0\r\n");
    nc.Form().BitBtn7->Click();
    DoubleClickRow(nc.Form(), std::string("PRG"));
    Send(local, std::string("\\PRG\\NEW.NC"));
    EXPECT_EQ(proposed, std::string("\\PRG\\part.nc"));
    EXPECT_EQ(ReadBytes(nc.Nc("PRG/NEW.NC")), "G00 X0\r\n");
    EXPECT_EQ(RowNames(nc.Form()), std::vector<std::string>{std::string("NEW.NC")});
}

TEST_F(SendFile, EndsEarlyWithoutSending) {
    nc.Form().StatusBar1->SetPanelText(1, std::string("before"));
    // The open dialog cancelled: code 0 is reported.
    nc.Form().BitBtn4->Click();
    EXPECT_EQ(nc.Panel1(), kOk);
    EXPECT_TRUE(nc.Platform().Of(Shown::Kind::Modal).empty());

    // The save-path dialog cancelled: nothing changes.
    const fs::path local = nc.tmp / "A.NC";
    WriteBytes(local, "x");
    nc.Form().StatusBar1->SetPanelText(1, std::string("before"));
    nc.Platform().fileAnswers.push_back((local.string()));
    nc.Platform().modalScripts.push_back(
        [](ui::Form& d) { static_cast<TForm2&>(d).BitBtn2->Click(); });
    nc.Form().BitBtn4->Click();
    EXPECT_EQ(nc.Panel1(), std::string("before"));

    // A file that is not there: the message box, nothing sent.
    nc.Platform().shown.clear();
    Send(nc.tmp / "MISSING.NC");
    const auto boxes = nc.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("此文件不存在!!!!"));
    EXPECT_EQ(boxes[0].caption, std::string("文件操作错误"));
    EXPECT_EQ(boxes[0].buttons, Platform::Buttons::Ok);
    EXPECT_TRUE(nc.Requests().empty());

    // A name the NC cannot hold: refused before anything goes out.
    nc.Platform().shown.clear();
    Send(local, "\\" + std::string(99, 'N'));
    ASSERT_EQ(nc.Platform().Of(Shown::Kind::Error).size(), 1u);
    EXPECT_TRUE(nc.Requests().empty());
}

// Esc during a send: the next piece goes as the abort block and the listing follows.
TEST_F(SendFile, EscStopsAndTheNcKeepsNothing) {
    const fs::path local = nc.tmp / "DROPGLUE.CNC";
    WriteBytes(local, std::string(700, 'q'));
    nc.Platform().escapeFromPoll = 2;
    Send(local);
    const auto requests = nc.Requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(Blocks({requests.begin(), requests.begin() + 3}),
              (std::vector<long long>{0, 1, kAbortBlock}));
    EXPECT_EQ(requests[3].text, "%DirList%%\\");
    EXPECT_FALSE(fs::exists(nc.Nc("DROPGLUE.CNC")));
    EXPECT_EQ(nc.Panel1(), kOk);
}

struct SaveAsCase {
    const char* name;
    std::string memo;     // as typed into the memo (UTF-8)
    std::string sent;     // the bytes that go to the NC: lines end in CR LF, code page 936
    const char* clicked;  // the file row clicked before, or none
    enum { Ok, LocalSave, Cancel } ending;
    const char* errorText;  // the error dialog, or none
    std::vector<long long> blocks;
    friend void PrintTo(const SaveAsCase& c, std::ostream* os) { *os << c.name; }
};

class SaveAs : public ::testing::TestWithParam<SaveAsCase> {};

// The memo's text sent under the clicked file's name (changed to SAVED.NC in the dialog).
TEST_P(SaveAs, SendsTheMemoOrRefuses) {
    const SaveAsCase& c = GetParam();
    SimWindow nc;
    WriteBytes(nc.Nc("A.CNC"), "original");
    TForm1& f = nc.Form();
    f.BitBtn7->Click();
    if (c.clicked) ClickRow(f, std::string(c.clicked));
    f.Memo1->SetText((c.memo));
    nc.Requests();
    nc.Platform().shown.clear();
    const fs::path localCopy = nc.tmp / "copy.txt";
    std::string proposed;
    nc.Platform().modalScripts.push_back([&](ui::Form& d) {
        auto& form2 = static_cast<TForm2&>(d);
        proposed = form2.Edit1->Text();
        form2.Edit1->SetText(std::string("\\SAVED.NC"));
        if (c.ending == SaveAsCase::Ok) form2.BitBtn1->Click();
        if (c.ending == SaveAsCase::Cancel) form2.BitBtn2->Click();
        if (c.ending == SaveAsCase::LocalSave) {
            nc.Platform().fileAnswers.push_back((localCopy.string()));
            form2.SpeedButton1->Click();
        }
    });

    f.BitBtn10->Click();
    const auto errors = nc.Platform().Of(Shown::Kind::Error);
    if (c.errorText) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, std::string(c.errorText));
        EXPECT_TRUE(nc.Platform().Of(Shown::Kind::Modal).empty());
        nc.Platform().modalScripts.clear();
    } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(proposed, std::string("\\A.CNC"));
    }
    const auto requests = nc.Requests();
    std::vector<long long> writes;
    for (const Traced& r : requests) {
        if (r.fn == 0x25) writes.push_back(r.block);
    }
    EXPECT_EQ(writes, c.blocks);
    if (c.ending == SaveAsCase::Ok && !c.errorText) {
        EXPECT_EQ(ReadBytes(nc.Nc("SAVED.NC")), c.sent);
        ASSERT_GT(requests.size(), c.blocks.size());
        EXPECT_EQ(requests[c.blocks.size()].text, "%DirList%%\\");
        EXPECT_TRUE(ProgressFull(f));
        EXPECT_EQ(nc.Panel1(), kOk);
    } else {
        EXPECT_FALSE(fs::exists(nc.Nc("SAVED.NC")));
    }
    if (c.ending == SaveAsCase::LocalSave) {
        EXPECT_EQ(ReadBytes(localCopy), c.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, SaveAs,
    ::testing::Values(
        SaveAsCase{"EmptyMemo", "", "", "A.CNC", SaveAsCase::Ok, "下载文件不能为空!!!", {}},
        SaveAsCase{"NoFileClicked", "G00\n", "", nullptr, SaveAsCase::Ok, "文件名不能为空!!!", {}},
        // 244 characters and a line end are one block of exactly 246 bytes.
        SaveAsCase{"ExactlyOneBlock",
                   std::string(244, 'x') + "\n",
                   std::string(244, 'x') + "\r\n",
                   "A.CNC",
                   SaveAsCase::Ok,
                   nullptr,
                   {0, 1}},
        SaveAsCase{"TwoBlocks",
                   std::string(252, 'y'),
                   std::string(252, 'y'),
                   "A.CNC",
                   SaveAsCase::Ok,
                   nullptr,
                   {0, 1, 2}},
        SaveAsCase{"ChineseLines",
                   "中文\nG01\n",
                   "\xD6\xD0\xCE\xC4\r\nG01\r\n",
                   "A.CNC",
                   SaveAsCase::Ok,
                   nullptr,
                   {0, 1}},
        SaveAsCase{
            "LocalSave", "G00\nG01", "G00\r\nG01", "A.CNC", SaveAsCase::LocalSave, nullptr, {}},
        SaveAsCase{"Cancel", "G00", "G00", "A.CNC", SaveAsCase::Cancel, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
