// Browsing the NC's directories in the window: the root, into a directory and up, the rows
// the listings make, and the state a failed listing leaves.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "browser/dir_entry.h"
#include "nc_window.h"
#include "scripted_udp_nc.h"

namespace ncferry::app::testing {
namespace {

const std::string kOk = std::string("Operation Successful");

ShownRow Dir(const char* name) {
    return {std::string(name), std::string("0 KB"), std::string("16"), kDirectoryImage};
}
ShownRow File(const char* name, const char* size) {
    return {std::string(name), std::string(size), std::string("32"), kFileImage};
}

// Root: PRG (SUB, A.CNC, B.NC), QRX, DROPGLUE.CNC, QRXROM.BIN; SUB holds C.NC.
void MakeTree(SimWindow& nc) {
    fs::create_directories(nc.Nc("PRG/SUB"));
    fs::create_directories(nc.Nc("QRX"));
    WriteBytes(nc.Nc("PRG/A.CNC"), std::string(1023, 'a'));
    WriteBytes(nc.Nc("PRG/B.NC"), std::string(1024, 'b'));
    WriteBytes(nc.Nc("PRG/SUB/C.NC"), "c");
    WriteBytes(nc.Nc("DROPGLUE.CNC"), std::string(2047, 'd'));
    WriteBytes(nc.Nc("QRXROM.BIN"), "rom");
}

void ExpectShown(SimWindow& nc, const char* dirCommand, const char* remotePath) {
    EXPECT_EQ(nc.State().directory.DirCommand(), dirCommand);
    EXPECT_EQ(nc.State().directory.RemotePath(), remotePath);
    EXPECT_EQ(nc.Form().Label1->Caption(), std::string(dirCommand));
    EXPECT_EQ(nc.Form().Caption(), std::string(remotePath));
}

// Each listing is one first request with the command, then one request per block.
void ExpectListed(SimWindow& nc, const std::string& command, int blocks) {
    const auto requests = nc.Requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(1 + blocks));
    EXPECT_EQ(requests[0].fn, 0x24);
    EXPECT_EQ(requests[0].block, 0);
    EXPECT_EQ(requests[0].text, command);
    for (int i = 1; i <= blocks; ++i) EXPECT_EQ(requests[static_cast<std::size_t>(i)].block, i);
}

TEST(Browse, RootEnterAndUpWithRowsOfEachKind) {
    SimWindow nc;
    MakeTree(nc);
    TForm1& f = nc.Form();
    f.ProgressBar1->SetRange(0, 7);

    f.BitBtn7->Click();
    ExpectListed(nc, "%DirList%%\\", 1);
    ExpectShown(nc, "%DirList%%\\", "\\");
    EXPECT_EQ(Rows(f), (std::vector<ShownRow>{Dir("PRG"), Dir("QRX"), File("DROPGLUE.CNC", "1 KB"),
                                              File("QRXROM.BIN", "0 KB")}));
    EXPECT_EQ(nc.Panel1(), kOk);
    EXPECT_EQ(f.ProgressBar1->Position(), 7);

    DoubleClickRow(f, std::string("PRG"));
    ExpectListed(nc, "%DirList%%\\PRG\\", 1);
    ExpectShown(nc, "%DirList%%\\PRG\\", "\\PRG\\");
    // 1,023 bytes are 0 KB, 1,024 are 1 KB, 2,047 still 1 KB (above).
    EXPECT_EQ(Rows(f),
              (std::vector<ShownRow>{Dir("SUB"), File("A.CNC", "0 KB"), File("B.NC", "1 KB")}));

    DoubleClickRow(f, std::string("SUB"));
    ExpectListed(nc, "%DirList%%\\PRG\\SUB\\", 1);
    ExpectShown(nc, "%DirList%%\\PRG\\SUB\\", "\\PRG\\SUB\\");
    EXPECT_EQ(Rows(f), (std::vector<ShownRow>{File("C.NC", "0 KB")}));

    // Up by the button and by the menu's "Return NC Up Dir".
    f.BitBtn8->Click();
    ExpectListed(nc, "%DirList%%\\PRG\\", 1);
    ExpectShown(nc, "%DirList%%\\PRG\\", "\\PRG\\");
    Trigger(f.N2);
    ExpectListed(nc, "%DirList%%\\", 1);
    ExpectShown(nc, "%DirList%%\\", "\\");
    EXPECT_EQ(Rows(f).size(), 4u);

    // At the root the step up sends nothing and changes nothing.
    nc.w->platform.shown.clear();
    f.StatusBar1->SetPanelText(1, std::string("before"));
    f.BitBtn8->Click();
    EXPECT_TRUE(nc.Requests().empty());
    ExpectShown(nc, "%DirList%%\\", "\\");
    EXPECT_EQ(nc.Panel1(), std::string("before"));

    // An empty directory empties the list and reports success; the menu's "Read NC System
    // Dir " goes back to the root from anywhere.
    fs::remove(nc.Nc("PRG/SUB/C.NC"));
    DoubleClickRow(f, std::string("PRG"));
    nc.Requests();
    DoubleClickRow(f, std::string("SUB"));
    ExpectListed(nc, "%DirList%%\\PRG\\SUB\\", 0);
    EXPECT_TRUE(Rows(f).empty());
    EXPECT_EQ(nc.Panel1(), kOk);
    Trigger(f.N1);
    ExpectListed(nc, "%DirList%%\\", 1);
    ExpectShown(nc, "%DirList%%\\", "\\");
    EXPECT_TRUE(nc.Platform().shown.empty());
}

TEST(Browse, ClickingARowKeepsTheFileNameOfFileRowsOnly) {
    SimWindow nc;
    MakeTree(nc);
    TForm1& f = nc.Form();
    f.BitBtn7->Click();

    ClickRow(f, std::string("DROPGLUE.CNC"));
    EXPECT_EQ(nc.State().directory.SelectedFileName(), "DROPGLUE.CNC");
    ClickRow(f, std::string("PRG"));
    EXPECT_EQ(nc.State().directory.SelectedFileName(), "");
    ClickRow(f, std::string("QRXROM.BIN"));
    EXPECT_EQ(nc.State().directory.SelectedFileName(), "QRXROM.BIN");
    // Only a click changes it: a new listing keeps the name of the file clicked last.
    f.BitBtn7->Click();
    EXPECT_EQ(nc.State().directory.SelectedFileName(), "QRXROM.BIN");
    EXPECT_EQ(nc.Requests().size(), 4u);
}

// DirCommand lives in 256 bytes: entering a directory that would make it longer is refused
// before anything is sent, and the state stays.
TEST(Browse, EnteringPastTheNcsLongestPathIsRefused) {
    SimWindow nc;
    std::string path;
    for (int level = 1; level <= 28; ++level)
        path += "D" + std::to_string(10000000 + level).substr(1) + "/";
    fs::create_directories(nc.Nc(path));
    TForm1& f = nc.Form();
    f.BitBtn7->Click();
    std::string remotePath = "\\";
    for (int level = 1; level <= 27; ++level) {
        const std::string name = "D" + std::to_string(10000000 + level).substr(1);
        DoubleClickRow(f, (name));
        remotePath += name + "\\";
    }
    ASSERT_EQ(nc.State().directory.RemotePath(), remotePath);
    ASSERT_EQ(nc.State().directory.DirCommand().size(), 254u);
    nc.Requests();
    nc.Platform().shown.clear();

    DoubleClickRow(f, std::string("D0000028"));
    const auto errors = nc.Platform().Of(Shown::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              (remotePath + "D0000028") + std::string(": longer than the NC's 255 characters"));
    EXPECT_TRUE(nc.Requests().empty());
    EXPECT_EQ(nc.State().directory.RemotePath(), remotePath);
    EXPECT_EQ(RowNames(f), std::vector<std::string>{std::string("D0000028")});
}

struct FailedListing {
    const char* name;
    std::vector<const char*> enter;  // directories entered before
    int failingRequest;              // counted from 1 over the simulator's life
    std::function<void(TForm1&)> act;
    const char* dirCommand;
    const char* remotePath;
    std::vector<const char*> rowsLeft;
    friend void PrintTo(const FailedListing& c, std::ostream* os) { *os << c.name; }
};

class Listing : public ::testing::TestWithParam<FailedListing> {};

// The NC refuses request `first` and every resend of it (five in Net mode).
std::vector<std::string> Refusals(int first) {
    std::vector<std::string> args;
    for (int n = first; n < first + 6; ++n) {
        args.push_back("--fault");
        args.push_back("exception@" + std::to_string(n));
    }
    return args;
}

// The NC refuses the listing (busy): its code shows, the rows stay, and the state is the root
// after a root listing, the previous directory after an entry, the parent after a step up.
TEST_P(Listing, FailedListingKeepsTheRowsAndGoesBackAsSaid) {
    const FailedListing& c = GetParam();
    SimWindow nc(Via::Udp, Refusals(c.failingRequest));
    MakeTree(nc);
    TForm1& f = nc.Form();
    f.BitBtn7->Click();
    for (const char* dir : c.enter) DoubleClickRow(f, std::string(dir));
    ASSERT_EQ(nc.Panel1(), kOk);
    const auto before = Rows(f);
    nc.Requests();

    c.act(f);
    const auto requests = nc.Requests();
    ASSERT_EQ(requests.size(), 6u);
    for (const Traced& r : requests) EXPECT_EQ(r.reply, "exception:0x06");
    EXPECT_EQ(nc.Panel1(), std::string("0x06,Device Busy Cannot Operation 代码6"));
    ExpectShown(nc, c.dirCommand, c.remotePath);
    EXPECT_EQ(Rows(f), before);
    std::vector<std::string> left;
    for (const char* r : c.rowsLeft) left.push_back(std::string(r));
    EXPECT_EQ(RowNames(f), left);
}

INSTANTIATE_TEST_SUITE_P(
    Browse, Listing,
    ::testing::Values(FailedListing{"Root",
                                    {"PRG"},
                                    5,
                                    [](TForm1& f) { f.BitBtn7->Click(); },
                                    "%DirList%%\\",
                                    "\\",
                                    {"SUB", "A.CNC", "B.NC"}},
                      FailedListing{"Enter",
                                    {},
                                    3,
                                    [](TForm1& f) { DoubleClickRow(f, std::string("PRG")); },
                                    "%DirList%%\\",
                                    "\\",
                                    {"PRG", "QRX", "DROPGLUE.CNC", "QRXROM.BIN"}},
                      FailedListing{"Up",
                                    {"PRG", "SUB"},
                                    7,
                                    [](TForm1& f) { f.BitBtn8->Click(); },
                                    "%DirList%%\\PRG\\",
                                    "\\PRG\\",
                                    {"C.NC"}}),
    [](const auto& info) { return std::string(info.param.name); });

// 20-byte records as the NC sends them.
std::vector<std::uint8_t> Record(std::uint8_t attribute, const std::string& name,
                                 const std::string& ext, std::uint32_t size) {
    std::vector<std::uint8_t> r(browser::kDirEntrySize, 0);
    r[0] = attribute;
    std::copy(name.begin(), name.end(), r.begin() + 1);
    std::copy(ext.begin(), ext.end(), r.begin() + 10);
    for (int i = 0; i < 4; ++i)
        r[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return r;
}

struct RowsCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> records;
    std::size_t extraBytes;  // behind the last record
    std::uint32_t totalSize;
    std::vector<ShownRow> rows;
    friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class ListingRows : public ::testing::TestWithParam<RowsCase> {};

// Attributes the simulated NC never sends, and TotalSizes that end inside a record.
TEST_P(ListingRows, FollowTheRecordsAndTheTotalSize) {
    const RowsCase& c = GetParam();
    std::vector<std::uint8_t> listing;
    for (const auto& r : c.records) listing.insert(listing.end(), r.begin(), r.end());
    listing.resize(listing.size() + c.extraBytes, 0x55);
    ScriptedUdpNc nc({{"%DirList%%\\", {listing, c.totalSize}}});
    Window w({}, nc.Port());
    WriteBytes(w.TableFile(), TableImage(1, {{1, "127.0.0.1"}}));
    TForm1& f = w.Start().Form1();
    f.Show();

    f.BitBtn7->Click();
    EXPECT_EQ(f.StatusBar1->PanelText(1), kOk);
    EXPECT_EQ(Rows(f), c.rows);

    // A row whose type is neither 16 nor 32 is no directory and no file: a double click, the
    // menu's read and the two deletes do nothing with it.
    if (RowOf(*f.ListView1, "A.B") >= 0) {
        w.platform.shown.clear();
        const int requests = nc.Requests();
        DoubleClickRow(f, std::string("A.B"));
        Trigger(f.N4);
        Trigger(f.N5);
        Trigger(f.N7);
        EXPECT_TRUE(w.platform.shown.empty());
        EXPECT_EQ(nc.Requests(), requests);
        EXPECT_EQ(w.app->State().directory.RemotePath(), "\\");
    }
}

const std::vector<std::vector<std::uint8_t>> kThreeKinds = {
    Record(16, "PRG", "", 0), Record(32, "DROPGLUE", "CNC", 1023), Record(33, "A", "B", 1024)};

INSTANTIATE_TEST_SUITE_P(
    Browse, ListingRows,
    ::testing::Values(
        RowsCase{"Attributes16And32And33",
                 kThreeKinds,
                 0,
                 60,
                 {Dir("PRG"),
                  File("DROPGLUE.CNC", "0 KB"),
                  {std::string("A.B"), std::string("1 KB"), std::string("33"), kFileImage}}},
        RowsCase{"FortyFiveBytesGiveTwoRows",
                 {Record(16, "PRG", "", 0), Record(32, "X", "NC", 2047)},
                 5,
                 45,
                 {Dir("PRG"), File("X.NC", "1 KB")}},
        RowsCase{"TotalSizeCountsNotTheBytes",
                 kThreeKinds,
                 0,
                 45,
                 {Dir("PRG"), File("DROPGLUE.CNC", "0 KB")}},
        // Below 16 a record shows the directory image and its name alone.
        RowsCase{"AttributeBelowSixteen",
                 {Record(1, "VOL", "X", 5000)},
                 0,
                 20,
                 {{std::string("VOL"), std::string("4 KB"), std::string("1"), kDirectoryImage}}},
        RowsCase{"Empty", {}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::app::testing
