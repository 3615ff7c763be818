// Deleting files and directories on the NC and creating directories there, from the list's
// context menu; the NC's system names are never deleted.
#include <gtest/gtest.h>

#include <ostream>

#include "app/form2.h"
#include "nc_window.h"
#include "support/wine.h"

namespace ncferry::app::testing {
namespace {

// Drives the delete and create-directory items of the main window's context menu against a
// simulated NC whose files lie in a host folder. The tests build one tree, use GoTo to list it and
// choose a row, queue dialog answers or scripts where needed, and then trigger a menu item. What
// happened is read from the dialogs the platform recorded, the requests the simulator traced and
// the rows of the list. Answers have to be queued before the trigger, because dialogs and commands
// are over when it returns.
const std::string kOk = std::string("Operation Successful");

// Root: PRG (QRXROM.BIN, a file named PRG, SUB with QRX), QRX, prg, DROPGLUE.CNC,
// QRXROM.BIN, qrxrom.bin.
void MakeTree(SimWindow& nc) {
    // Creates the parents too, so PRG exists before the files below are written into it.
    fs::create_directories(nc.Nc("PRG/SUB/QRX"));
    fs::create_directories(nc.Nc("QRX"));
    fs::create_directories(nc.Nc("prg"));
    WriteBytes(nc.Nc("PRG/QRXROM.BIN"), "rom");
    // Bears a system directory's name but is a file, so a delete that checked the name without the
    // kind would refuse it.
    WriteBytes(nc.Nc("PRG/PRG"), "not a directory");
    WriteBytes(nc.Nc("DROPGLUE.CNC"), "G00");
    WriteBytes(nc.Nc("QRXROM.BIN"), "rom");
    // Differs from the system file in case only. On a file system that ignores case this
    // overwrites QRXROM.BIN, so cases that need both files cannot run there.
    WriteBytes(nc.Nc("qrxrom.bin"), "copy");
}

// Lists the root, enters `dirs` and clicks the row.
void GoTo(SimWindow& nc, const std::vector<const char*>& dirs, const char* row) {
    // Starts again from the root, so `dirs` is a path from there: {"PRG", "SUB"} opens PRG, then
    // SUB in PRG's listing.
    nc.Form().BitBtn7->Click();
    for (const char* dir : dirs) DoubleClickRow(nc.Form(), std::string(dir));
    // A null row leaves nothing chosen, which is a case of its own for the menu.
    if (row) ClickRow(nc.Form(), std::string(row));
    // Reading the requests also takes them off the record. With the dialogs cleared as well, a
    // test's counts start at its own action and leave out the listings made here.
    nc.Requests();
    nc.Platform().shown.clear();
}

// The menu item a case triggers: N5 for a file, N7 for a directory.
enum class Menu { DeleteFile, DeleteDir };

// One delete and its outcome. A case has a refusal, or a command together with `gone`, or none of
// the three when the person cancels.
struct DeleteCase {
    const char* name;
    std::vector<const char*> dirs;
    const char* row;
    Menu menu;
    // Queued as the reply to the question, whether or not a refusal follows it.
    int answer;
    const char* refusal;  // the error dialog, or nothing when the command goes out
    const char* command;  // sent, or nothing
    // Written as the host sees it, under the simulator's folder: the command's \PRG\PRG. is
    // PRG/PRG here.
    const char* gone;     // host path that the command removed
    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
};

class Delete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(Delete, AsksThenRefusesSystemNamesOrSends) {
    const DeleteCase& c = GetParam();
    // The skip goes by the case's name, so a new case that needs two names differing only in case
    // must end in "InOtherCase" too.
    if (ncferry::testing::RunsUnderWine() && std::string(c.name).ends_with("InOtherCase")) {
        GTEST_SKIP() << "Wine's files ignore case: the NC's QRXROM.BIN and qrxrom.bin cannot "
                        "both be made from here";
    }
    SimWindow nc;
    MakeTree(nc);
    GoTo(nc, c.dirs, c.row);
    // Taken after GoTo and before the trigger, as the measure for both outcomes: unchanged, or one
    // row fewer.
    const auto rowsBefore = Rows(nc.Form());
    nc.Platform().messageAnswers.push_back(c.answer);

    Trigger(c.menu == Menu::DeleteFile ? nc.Form().N5 : nc.Form().N7);

    // The question always comes first.
    const auto& shown = nc.Platform().shown;
    // The lines below index the first dialog, so the test has to stop here if there is none.
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Shown::Kind::Message);
    EXPECT_EQ(shown[0].buttons, Platform::Buttons::OkCancel);
    if (c.menu == Menu::DeleteFile) {
        EXPECT_EQ(shown[0].text, std::string("确定删除该远程文件吗"));
        EXPECT_EQ(shown[0].caption, std::string("删除远程文件？"));
    } else {
        EXPECT_EQ(shown[0].text, std::string("Delete NC Dir?"));
        EXPECT_EQ(shown[0].caption, std::string("Delete Dir？"));
    }
    // The refusal follows the question whatever the answer was: SystemFileAnsweredCancel replies
    // Cancel and still expects the error box.
    if (c.refusal) {
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].kind, Shown::Kind::Error);
        EXPECT_EQ(shown[1].text, std::string(c.refusal));
    } else {
        EXPECT_EQ(shown.size(), 1u);
    }

    const auto requests = nc.Requests();
    // Refused and cancelled cases both end here, before the null `command` and `gone` could be
    // used.
    if (!c.command) {
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(Rows(nc.Form()), rowsBefore);
        return;
    }
    // At least the delete and the new listing; further requests after those two are allowed.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, c.command);
    EXPECT_EQ(requests[0].reply, "ok");
    EXPECT_FALSE(fs::exists(nc.Nc(c.gone)));
    // The directory is listed again, without the row.
    EXPECT_EQ(requests[1].text, "%DirList%%" + nc.State().directory.RemotePath());
    // RowOf gives a negative index for a name that is not in the list.
    EXPECT_LT(RowOf(*nc.Form().ListView1, std::string(c.row)), 0);
    // Exactly one row fewer, so the new listing has lost nothing but the deleted entry.
    EXPECT_EQ(Rows(nc.Form()).size(), rowsBefore.size() - 1);
    EXPECT_EQ(nc.Panel1(), kOk);
}

constexpr const char* kSystemFile = "该文件为系统文件不能删除!!!";
constexpr const char* kSystemDir = "NC SYSTEM DIR Cannot Delete!!!";

// System names count at any depth tried here, QRXROM.BIN in the root and in PRG, QRX below
// PRG\SUB, but only in their exact case: qrxrom.bin and prg are deleted like ordinary entries.
INSTANTIATE_TEST_SUITE_P(
    Remote, Delete,
    ::testing::Values(
        DeleteCase{"SystemFileAtRoot",
                   {},
                   "QRXROM.BIN",
                   Menu::DeleteFile,
                   kModalOk,
                   kSystemFile,
                   nullptr,
                   nullptr},
        DeleteCase{"SystemFileInADirectory",
                   {"PRG"},
                   "QRXROM.BIN",
                   Menu::DeleteFile,
                   kModalOk,
                   kSystemFile,
                   nullptr,
                   nullptr},
        DeleteCase{"SystemFileAnsweredCancel",
                   {},
                   "QRXROM.BIN",
                   Menu::DeleteFile,
                   kModalCancel,
                   kSystemFile,
                   nullptr,
                   nullptr},
        DeleteCase{"SystemFileNameInOtherCase",
                   {},
                   "qrxrom.bin",
                   Menu::DeleteFile,
                   kModalOk,
                   nullptr,
                   "%DeleteFile%\\qrxrom.bin",
                   "qrxrom.bin"},
        DeleteCase{"FileCancelled",
                   {},
                   "DROPGLUE.CNC",
                   Menu::DeleteFile,
                   kModalCancel,
                   nullptr,
                   nullptr,
                   nullptr},
        DeleteCase{"File",
                   {},
                   "DROPGLUE.CNC",
                   Menu::DeleteFile,
                   kModalOk,
                   nullptr,
                   "%DeleteFile%\\DROPGLUE.CNC",
                   "DROPGLUE.CNC"},
        // A file named PRG (shown as "PRG.") is no system directory.
        DeleteCase{"FileNamedPrg",
                   {"PRG"},
                   "PRG.",
                   Menu::DeleteFile,
                   kModalOk,
                   nullptr,
                   "%DeleteFile%\\PRG\\PRG.",
                   "PRG/PRG"},
        DeleteCase{
            "SystemDirPrg", {}, "PRG", Menu::DeleteDir, kModalOk, kSystemDir, nullptr, nullptr},
        DeleteCase{"SystemDirQrxDeep",
                   {"PRG", "SUB"},
                   "QRX",
                   Menu::DeleteDir,
                   kModalOk,
                   kSystemDir,
                   nullptr,
                   nullptr},
        DeleteCase{"DirNameInOtherCase",
                   {},
                   "prg",
                   Menu::DeleteDir,
                   kModalOk,
                   nullptr,
                   "%DeleteDir%\\prg",
                   "prg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind of the row is checked before anything else, so a mismatch gives neither question nor
// refusal.
TEST(Remote, MenuItemsOnRowsOfTheOtherKindDoNothing) {
    SimWindow nc;
    MakeTree(nc);
    // No row clicked: not even the new directory is asked for.
    GoTo(nc, {}, nullptr);
    for (ui::MenuItem* item : {nc.Form().N5, nc.Form().NC1, nc.Form().N7, nc.Form().N4})
        Trigger(item);
    // QRX is also a system name, yet the file delete stays silent: on a directory row it does not
    // get as far as the refusal.
    ClickRow(nc.Form(), std::string("QRX"));
    Trigger(nc.Form().N5);
    ClickRow(nc.Form(), std::string("DROPGLUE.CNC"));
    Trigger(nc.Form().N7);
    EXPECT_TRUE(nc.Platform().shown.empty());
    EXPECT_TRUE(nc.Requests().empty());
}

// Creation takes two confirmations, the dialog with the name and then a message box, before the
// command goes out.
TEST(Remote, CreatesNewDirAtTheRoot) {
    SimWindow nc;
    MakeTree(nc);
    GoTo(nc, {}, "DROPGLUE.CNC");
    std::string proposed;
    bool localSaveShown = false;
    // The script runs inside Trigger while the dialog is open, so it copies what it sees into
    // locals that are checked afterwards.
    nc.Platform().modalScripts.push_back([&](ui::Form& d) {
        auto& form2 = static_cast<TForm2&>(d);
        proposed = form2.Edit1->Text();
        localSaveShown = form2.SpeedButton1->Visible();
        form2.BitBtn1->Click();
    });

    // No message answer is queued, and the command still goes out: an unanswered question counts
    // as OK here.
    Trigger(nc.Form().NC1);
    EXPECT_EQ(proposed, std::string("NewDir"));
    EXPECT_TRUE(localSaveShown);
    const auto boxes = nc.Platform().Of(Shown::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Create NC Dir?"));
    EXPECT_EQ(boxes[0].caption, std::string("Create Dir？"));
    const auto requests = nc.Requests();
    ASSERT_GE(requests.size(), 2u);
    // The chosen row, DROPGLUE.CNC, plays no part in the path; the name is joined to the listed
    // directory, here the root.
    EXPECT_EQ(requests[0].text, "%CreateDir%\\NewDir");
    EXPECT_EQ(requests[1].text, "%DirList%%\\");
    EXPECT_TRUE(fs::is_directory(nc.Nc("NewDir")));
    EXPECT_GE(RowOf(*nc.Form().ListView1, std::string("NewDir")), 0);
    EXPECT_EQ(nc.Panel1(), kOk);

    // The dialog's local save goes on to the question; the name typed there counts.
    nc.Platform().shown.clear();
    nc.Platform().modalScripts.push_back([&](ui::Form& d) {
        auto& form2 = static_cast<TForm2&>(d);
        form2.Edit1->SetText(std::string("SAVED"));
        form2.SpeedButton1->Click();  // its file dialog is cancelled
    });
    // NC1 asks for nothing without a chosen row, as the test above shows, so one is clicked in the
    // new listing.
    ClickRow(nc.Form(), std::string("DROPGLUE.CNC"));
    Trigger(nc.Form().NC1);
    // Takes the whole record, including the listing after the creation, so the empty check at the
    // end does not see it.
    EXPECT_EQ(nc.Requests().at(0).text, "%CreateDir%\\SAVED");
    EXPECT_TRUE(fs::is_directory(nc.Nc("SAVED")));

    // Cancel in the dialog or to the question sends nothing.
    nc.Platform().modalScripts.push_back(
        [](ui::Form& d) { static_cast<TForm2&>(d).BitBtn2->Click(); });
    Trigger(nc.Form().NC1);
    nc.Platform().modalScripts.push_back(
        [](ui::Form& d) { static_cast<TForm2&>(d).BitBtn1->Click(); });
    nc.Platform().messageAnswers.push_back(kModalCancel);
    Trigger(nc.Form().NC1);
    EXPECT_TRUE(nc.Requests().empty());
}

// Names the NC cannot hold are refused before the question: too long for its 100-byte
// command, or not writable in its code page.
TEST(Remote, NewDirNamesTheNcCannotHold) {
    SimWindow nc;
    MakeTree(nc);
    GoTo(nc, {}, "DROPGLUE.CNC");
    // With 88 characters the command is 11 + 1 + 88 = 100 long, one more than fits. The second
    // name is short, so only its character can be the cause.
    const std::string names[] = {std::string(88, 'N'), std::string("\U0001F600")};
    for (const std::string& name : names) {
        nc.Platform().shown.clear();
        // `name` is captured by reference, which holds because the script is used up by the
        // Trigger of the same round.
        nc.Platform().modalScripts.push_back([&](ui::Form& d) {
            auto& form2 = static_cast<TForm2&>(d);
            form2.Edit1->SetText(name);
            form2.BitBtn1->Click();
        });
        Trigger(nc.Form().NC1);
        const auto errors = nc.Platform().Of(Shown::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The refusal falls between the dialog and the question, so the person is not asked to
        // confirm a name that cannot be sent.
        EXPECT_TRUE(nc.Platform().Of(Shown::Kind::Message).empty());
        EXPECT_TRUE(nc.Requests().empty());
    }
    // 87 characters still fit: "%CreateDir%", the backslash and the name make 99.
    nc.Platform().modalScripts.push_back([&](ui::Form& d) {
        auto& form2 = static_cast<TForm2&>(d);
        form2.Edit1->SetText(std::string(87, 'N'));
        form2.BitBtn1->Click();
    });
    Trigger(nc.Form().NC1);
    EXPECT_EQ(nc.Requests().at(0).text, "%CreateDir%\\" + std::string(87, 'N'));
}

// The NC refuses the command: its code shows and the listing stays as it was.
TEST(Remote, RefusedCommandShowsTheCodeAndKeepsTheRows) {
    SimWindow nc;
    MakeTree(nc);
    GoTo(nc, {}, "DROPGLUE.CNC");
    const auto before = Rows(nc.Form());
    // Removed behind the window's back: the row stays in the list and can be chosen, but the NC no
    // longer has the file.
    fs::remove(nc.Nc("DROPGLUE.CNC"));
    Trigger(nc.Form().N5);
    const auto requests = nc.Requests();
    // One try and five repeats make six. All six are deletes, so a failed command brings no new
    // listing.
    ASSERT_EQ(requests.size(), 6u);  // the refusal is tried again five times
    for (const Traced& r : requests) {
        EXPECT_EQ(r.text, "%DeleteFile%\\DROPGLUE.CNC");
        EXPECT_EQ(r.reply, "exception:0xE2");
    }
    EXPECT_EQ(nc.Panel1(), std::string("0xe2,Open File Error 代码42"));
    // DROPGLUE.CNC is still among these rows although the file is gone, since only a successful
    // command refreshes them.
    EXPECT_EQ(Rows(nc.Form()), before);
}

}  // namespace
}  // namespace ncferry::app::testing
