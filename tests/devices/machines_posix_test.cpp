/*
 * Tests the machines file from text to Machine records and back, the import of a DeviceTable into
 * that text, and the choice of the default path. Most tests are tables of cases: text goes through
 * ParseMachines under a fixed label, Described turns the resulting machines into one-line strings,
 * and ExpectProblems checks the reported problems by count, order, line and wording. Import tests
 * feed ImportDeviceTable's output back into the same parser, so writer and reader are held to the
 * same rules. Loading is tried on real files in a temporary directory, and the path tests change
 * environment variables and put them back.
 */
#include "devices/machines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ncferry::devices {
namespace {

namespace fs = std::filesystem;
using protocol::LinkMode;

// Stands in for the file name in the problems, as in "m.conf:3: port must be ...". ParseMachines
// gets text only, so no such file has to exist.
constexpr const char* kLabel = "m.conf";

// One line per machine with every field, so a table can say exactly what it expects.
std::string Describe(const Machine& m) {
    return m.name + "@" + std::to_string(m.line) +
           (m.link == LinkMode::Net ? " net " : " serial ") + m.address + ":" +
           std::to_string(m.port) + " #" + std::to_string(m.id) + " " +
           (m.serial.empty() ? "-" : m.serial) + "/" +
           protocol::BaudTable[static_cast<std::size_t>(m.baudIndex)].name;
}

// Keeps the order of the file's machines, so comparing the result with a list also checks that
// order.
std::vector<std::string> Described(const MachinesFile& f) {
    std::vector<std::string> out;
    for (const auto& m : f.machines) out.push_back(Describe(m));
    return out;
}

struct Expected {
    int line;  // 0: a problem of the whole file
    std::string fragment;
};

// Problems have to come in the expected order and none may be extra. A wrong count ends only this
// helper, as ASSERT returns from the function it stands in, and the calling test goes on.
void ExpectProblems(const MachinesFile& f, const std::vector<Expected>& expected) {
    ASSERT_EQ(f.problems.size(), expected.size()) << ::testing::PrintToString(f.problems);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string where =
            std::string(kLabel) +
            (expected[i].line > 0 ? ":" + std::to_string(expected[i].line) : "") + ": ";
        EXPECT_TRUE(f.problems[i].starts_with(where)) << f.problems[i] << " is not at " << where;
        EXPECT_NE(f.problems[i].find(expected[i].fragment), std::string::npos)
            << f.problems[i] << " does not say " << expected[i].fragment;
    }
}

// The name becomes the end of the test's name, so it must be unique within its suite and made of
// letters, digits or underscores. PrintTo makes GoogleTest show that name instead of the raw text,
// which may hold control bytes or very long lines.
struct FileCase {
    const char* name;
    std::string text;
    std::vector<std::string> machines;
    std::vector<Expected> problems;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class Files : public ::testing::TestWithParam<FileCase> {};

TEST_P(Files, GiveTheseMachinesAndProblems) {
    const auto& c = GetParam();
    const MachinesFile f = ParseMachines(c.text, kLabel);
    // Machines and problems are both checked, as one faulty section must not take the sound ones
    // with it.
    EXPECT_EQ(Described(f), c.machines);
    ExpectProblems(f, c.problems);
}

// One character over the limit of 64 for a section name, yet the whole header line stays well
// below the line limit, so the name is what gets reported.
const std::string kLongName(kMaxMachineNameLength + 1, 'x');
const std::string kOverlong(300, 'x');
// Exactly 199 characters, the longest line accepted. Cases cut it to fit behind a prefix: "; "
// plus its last 197 characters makes 199 again. In the case of overlong lines, "address = h" (11)
// plus 188 blanks also just fits, while 191 tabs plus "address=h" (9) make 200 and are refused.
const std::string kLongest(kMaxMachinesLineLength, ';');

// The number after "@" is the line of the header, counted from 1 with blank and comment lines
// included. Without a link key, an address alone means net and a serial device alone means serial;
// having both needs an explicit link. A repeated section drops the first one as well, though the
// problem is reported at the second header. A section with a bad line gets that problem only and
// is not also called incomplete: "adress" yields an unknown key and nothing about a missing
// address.
INSTANTIATE_TEST_SUITE_P(
    Machines, Files,
    ::testing::Values(
        FileCase{"Example",
                 "[mill1]\n"
                 "link = net            ; net or serial\n"
                 "address = 192.168.1.20  ; IPv4 address or host name (net)\n"
                 "port = 502\n"
                 "id = 1\n",
                 {"mill1@1 net 192.168.1.20:502 #1 -/115200"},
                 {}},
        // Indented keys would be continuation lines to a bare libinih.
        FileCase{"LayoutFreedoms",
                 "\xEF\xBB\xBF# machines\r\n"
                 "[lathe] ; the old one\r\n"
                 "\tLINK = Serial\r\n"
                 "  serial: /dev/ttyUSB0\r\n"
                 "  baud = 134.5\r\n"
                 "  id = 100\r\n"
                 "\r\n"
                 "; [ignored]\r\n"
                 "[mill-2]\r\n"
                 "address = mill-2.shop_1.local\r\n"
                 "port = 65535",
                 {"lathe@2 serial :502 #100 /dev/ttyUSB0/134",
                  "mill-2@9 net mill-2.shop_1.local:65535 #1 -/115200"},
                 {}},
        FileCase{"LinkFollowsWhatIsGiven",
                 "[a]\naddress=10.0.0.1\n[b]\nserial=/dev/ttyS0\nbaud=921600\n",
                 {"a@1 net 10.0.0.1:502 #1 -/115200", "b@3 serial :502 #1 /dev/ttyS0/921600"},
                 {}},
        FileCase{"OtherLinksSettingsAreKept",
                 "[a]\nlink=serial\nserial=/dev/ttyS0\naddress=10.0.0.1\nport=503\n",
                 {"a@1 serial 10.0.0.1:503 #1 /dev/ttyS0/115200"},
                 {}},
        FileCase{"NothingButComments", "; " + kLongest.substr(2) + "\n#\n\n", {}, {}},
        // One rule for every line, whatever it holds, counted without its line break: a
        // comment, white space and a header's comment count.
        FileCase{"EveryLineOverTheLimitIsAnError",
                 "\xEF\xBB\xBF; " + kOverlong +
                     "\n"
                     "[fits]\r\n"
                     "address = h" +
                     std::string(kMaxMachinesLineLength - 11, ' ') +
                     "\r\n"
                     "[blanks]\naddress = h\n" +
                     std::string(kMaxMachinesLineLength + 1, ' ') +
                     "\n"
                     "[indented]\n" +
                     std::string(kMaxMachinesLineLength - 8, '\t') +
                     "address=h\n"
                     "[comment]\naddress = h\n#" +
                     kOverlong +
                     "\n"
                     "[header] ;" +
                     kOverlong +
                     "\naddress = h\n"
                     "[ok]\naddress = h ;" +
                     kLongest.substr(14) + "\n",
                 {"fits@2 net h:502 #1 -/115200", "ok@14 net h:502 #1 -/115200"},
                 {{1, "line is longer than 199 characters"},
                  {6, "line is longer than 199"},
                  {8, "line is longer than 199"},
                  {11, "line is longer than 199"},
                  {12, "line is longer than 199"}}},
        FileCase{"Empty", "", {}, {}},
        FileCase{"OnlyTheFaultyMachineIsLeftOut",
                 "[a]\nadress = 10.0.0.1\n[b]\naddress = 10.0.0.2\n",
                 {"b@3 net 10.0.0.2:502 #1 -/115200"},
                 {{2, "unknown key 'adress'"}}},
        FileCase{"DuplicateSectionsAreBothLeftOut",
                 "[a]\naddress=h\n[b]\naddress=h\n[a]\naddress=h\n",
                 {"b@3 net h:502 #1 -/115200"},
                 {{5, "machine 'a' is already defined at line 1"}}},
        FileCase{"IncompleteMachines",
                 "[n]\nlink = net\nserial = /dev/x\n"
                 "[s]\nlink = serial\naddress = h\n"
                 "[none]\nid = 3\n"
                 "[empty]\n"
                 "[both]\naddress = h\nserial = /dev/x\n",
                 {},
                 {{1, "'n' uses link = net but has no address"},
                  {4, "'s' uses link = serial but has no serial device"},
                  {7, "'none' has neither an address nor a serial device"},
                  {9, "'empty' has neither"},
                  {10, "say which with link = net or link = serial"}}},
        FileCase{"KeysBeforeAnySection",
                 "address = h\nport = 1\n[a]\naddress = h\n",
                 {"a@3 net h:502 #1 -/115200"},
                 {{1, "key 'address' comes before any [section]"}, {2, "key 'port'"}}},
        FileCase{"BadSectionNames",
                 "[]\naddress=h\n[a b]\naddress=h\n[a=b]\naddress=h\n[a\x1b"
                 "b]\naddress=h\n[" +
                     kLongName + "]\naddress=h\n[ok]\naddress=h\n",
                 {"ok@11 net h:502 #1 -/115200"},
                 {{1, "section name is empty"},
                  {3, "'a b' holds a space"},
                  {5, "'a=b' holds"},
                  {7, "'a\\x1Bb' holds"},
                  {9, "longer than 64 characters"}}},
        // The keys of a header that cannot be read are no one's, and are not reported again.
        FileCase{"BrokenHeaders",
                 "[before]\naddress=h\n[open\naddress = h\nport = 1\n[x] y\naddress=h\n[" +
                     kOverlong + "]\naddress=h\n[ok]\naddress=h\n",
                 {"before@1 net h:502 #1 -/115200", "ok@10 net h:502 #1 -/115200"},
                 {{3, "no closing ']'"},
                  {6, "text after the section header's ']'"},
                  {8, "line is longer than 199 characters"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fragment is only the telling part of the message; the label and line number in front of it
// are checked by ExpectProblems.
struct ValueCase {
    const char* name;
    std::string line;  // the third line of a machine that is fine without it
    std::string fragment;
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class BadLines : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BadLines, AreReportedAndKeepTheMachineOut) {
    const auto& c = GetParam();
    const MachinesFile f = ParseMachines("[m]\naddress = h\n" + c.line + "\n", kLabel);
    EXPECT_TRUE(f.machines.empty());
    ExpectProblems(f, {{3, c.fragment}});
}

// Numbers just outside their ranges (0 and 65536, 0 and 101) stand beside text a lenient
// conversion would take, such as "50a" or "0x1F6", and a port of 20 digits that overflows even 64
// bits. "ADDRESS" counts as a second "address" because keys ignore case. The zero byte case passes
// its length, 9, since a string built from the bare literal would end before that byte.
INSTANTIATE_TEST_SUITE_P(
    Machines, BadLines,
    ::testing::Values(
        ValueCase{"UnknownLink", "link = tcp", "link must be net or serial, not 'tcp'"},
        ValueCase{"PortZero", "port = 0", "port must be a number from 1 to 65535"},
        ValueCase{"PortTooLarge", "port = 65536", "not '65536'"},
        ValueCase{"PortTrailingText", "port = 50a", "not '50a'"},
        ValueCase{"PortNegative", "port = -1", "not '-1'"},
        ValueCase{"PortHex", "port = 0x1F6", "not '0x1F6'"},
        ValueCase{"PortHuge", "port = 99999999999999999999", "port must be"},
        ValueCase{"IdZero", "id = 0", "id must be a device ID from 1 to 100, not '0'"},
        ValueCase{"IdTooLarge", "id = 101", "not '101'"},
        ValueCase{"BaudUnknown", "baud = 1234", "baud must be one of 50, 75, 110, 134, 150"},
        ValueCase{"BaudDecimal", "baud = 115200.0", "not '115200.0'"},
        ValueCase{"UnknownKey", "adress = 10.0.0.1", "unknown key 'adress' (known: link,"},
        ValueCase{"KeyTwice", "ADDRESS = 10.0.0.2", "'address' is given twice (first at line 2)"},
        ValueCase{"NoValue", "port =", "'port' has no value"},
        ValueCase{"ControlCharacter", "serial = /dev/tty\x01S0", "'serial' holds a control"},
        ValueCase{"NoEquals", "hello", "expected 'key = value'"},
        ValueCase{"ZeroByte", std::string("port = 5\0", 9), "line holds a zero byte"},
        ValueCase{"Overlong", "serial = " + kOverlong, "line is longer than 199 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadAddresses : public ::testing::TestWithParam<const char*> {};

// Nothing here is resolved; what could never be an address is caught before the caller tries.
TEST_P(BadAddresses, AreNeitherAnIpv4AddressNorAHostName) {
    const MachinesFile f =
        ParseMachines(std::string("[m]\naddress = ") + GetParam() + "\n", kLabel);
    EXPECT_TRUE(f.machines.empty());
    ExpectProblems(f, {{2, "is neither an IPv4 address nor a host name"}});
}

INSTANTIATE_TEST_SUITE_P(Machines, BadAddresses,
                         ::testing::Values("192.168.1.300", "10.1", "010.0.0.1", "a b", "-bad.host",
                                           "host..name", "10.0.0.1:502", "fe80::1"));

TEST(Machines, SizeAndCountAreBounded) {
    // One byte over the limit. The text is refused as a whole, hence one problem without a line
    // number instead of something about its lines.
    const MachinesFile large = ParseMachines(std::string(kMaxMachinesFileSize + 1, '\n'), kLabel);
    EXPECT_TRUE(large.machines.empty());
    ExpectProblems(large, {{0, "larger than 1048576 bytes"}});

    std::string many;
    for (std::size_t i = 0; i <= kMaxMachines; ++i) {
        many += "[m" + std::to_string(i) + "]\naddress = h\n";
    }
    const MachinesFile f = ParseMachines(many, kLabel);
    EXPECT_EQ(f.machines.size(), kMaxMachines);
    ExpectProblems(f, {{static_cast<int>(2 * kMaxMachines + 1), "more than 1000 machines"}});
}

TEST(Machines, ProblemsBeyondTheLimitAreCounted) {
    std::string junk = "[m]\n";
    for (int i = 0; i < 200; ++i) junk += "junk\n";
    const MachinesFile f = ParseMachines(junk, kLabel);
    // The 200 junk lines give 200 problems; 50 are listed and a closing line accounts for the
    // other 150, which makes 51 entries. That the machine also lacks an address adds none.
    ASSERT_EQ(f.problems.size(), kMaxMachineProblems + 1);
    EXPECT_TRUE(f.problems.front().starts_with("m.conf:2: "));
    EXPECT_EQ(f.problems.back(), "m.conf: 150 more problems not shown");
}

TEST(Machines, FormatReadsBackToTheSameMachines) {
    std::vector<Machine> machines(4);
    machines[0] = {.name = "mill1", .address = "192.168.1.20"};
    // A name may hold upper case, an underscore, a dot and bytes beyond ASCII, here a two-byte
    // UTF-8 letter, and all must come back unchanged.
    machines[1] = {.name = "Lathe_2.\xC3\xA4",
                   .link = LinkMode::Com,
                   .address = "lathe.local",
                   .port = 1502,
                   .id = 100,
                   .serial = "/dev/serial/by-id/usb-FTDI_X-if00",
                   .baudIndex = 3};
    // A net machine with a baud rate other than the default: the writer has to keep settings that
    // the chosen link does not use.
    machines[2] = {.name = "net-slow", .address = "h", .port = 65535, .id = 7, .baudIndex = 0};
    machines[3] = {.name = "s", .link = LinkMode::Com, .serial = "COM3", .baudIndex = 19};

    const MachinesFile f = ParseMachines(FormatMachines(machines), kLabel);
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.machines.size(), machines.size());
    for (std::size_t i = 0; i < machines.size(); ++i) {
        Machine back = f.machines[i];
        // Parsing records the header's line, which the machines built above do not have, so it is
        // cleared before the two are compared as a whole.
        back.line = 0;
        EXPECT_EQ(Describe(back), Describe(machines[i]));
        EXPECT_EQ(back, machines[i]);
    }
    ASSERT_NE(FindMachine(f, "s"), nullptr);
    EXPECT_EQ(FindMachine(f, "s")->serial, "COM3");
    // Names are matched with their case, unlike the keys in the file.
    EXPECT_EQ(FindMachine(f, "MILL1"), nullptr);
}

// What -m NAME says of a machine that is left out: every problem of every section so named,
// each with its file and line, and nothing of the others.
TEST(Machines, LeftOutMachinesSayWhy) {
    const MachinesFile f = ParseMachines(
        "[port]\naddress = h\nport = 99999\nid = 0\n"
        "[twice]\naddress = h\n[ok]\naddress = h\n[twice]\naddress = h\n"
        "[long] ;" +
            kOverlong +
            "\naddress = h\n"
            "[none]\n"
            "[" +
            kOverlong + "]\n",
        kLabel);
    EXPECT_EQ(Described(f), std::vector<std::string>{"ok@7 net h:502 #1 -/115200"});
    // A machine that was accepted and a name that does not occur both give an empty list, so an
    // empty answer alone does not tell them apart.
    struct Case {
        const char* name;
        std::vector<std::string> why;
    };
    for (const Case& c : {
             Case{"port",
                  {"m.conf:3: port must be a number from 1 to 65535, not '99999'",
                   "m.conf:4: id must be a device ID from 1 to 100, not '0'"}},
             Case{"twice", {"m.conf:9: machine 'twice' is already defined at line 5"}},
             Case{"long", {"m.conf:11: line is longer than 199 characters"}},
             Case{"none", {"m.conf:13: machine 'none' has neither an address nor a serial device"}},
             Case{"ok", {}},
             Case{"absent", {}},
         }) {
        EXPECT_EQ(WhyLeftOut(f, c.name), c.why) << c.name;
    }
    // Problems inside the text do not count as unread: it was parsed to the end and one machine
    // came out of it.
    EXPECT_FALSE(f.unread);
}

struct TableCase {
    const char* name;
    std::function<void(DeviceTable&)> make;
    std::string why;  // a part of NotADeviceTable's answer; empty: it may be a table
};

class TableBytes : public ::testing::TestWithParam<TableCase> {};

// The check has to be lenient, as a false refusal would lock out a usable table: odd texts pass,
// and only a control character inside an entry's text is refused.
TEST_P(TableBytes, AreRefusedOnlyWhenNoTableHoldsThem) {
    auto table = std::make_unique<DeviceTable>();
    GetParam().make(*table);
    const std::string why = NotADeviceTable(*table);
    if (GetParam().why.empty()) {
        EXPECT_EQ(why, "");
    } else {
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, TableBytes,
    ::testing::Values(
        TableCase{"Empty", [](DeviceTable&) {}, ""},
        TableCase{"AnyModeAndEntryZero", [](DeviceTable& t) { t.entries[0].fill('\x07'); }, ""},
        TableCase{"BytesBehindTheZero",
                  [](DeviceTable& t) {
                      t.SetEntryText(5, "10.0.0.5");
                      // The text takes bytes 0 to 7 and its zero byte 8, so the newline at 20 is
                      // left over data and not part of the text.
                      t.entries[5][20] = '\n';
                  },
                  ""},
        TableCase{"TextsThatAreNoAddresses",
                  [](DeviceTable& t) {
                      t.SetEntryText(1, "0");
                      t.SetEntryText(2, "mill.local");
                      t.SetEntryText(3, "\xb3\xcc\xd0\xf2");  // GBK
                      // No zero at all is acceptable too; the text is then the entry's first 39
                      // bytes.
                      t.entries[4].fill('A');
                  },
                  ""},
        TableCase{"Newline", [](DeviceTable& t) { t.SetEntryText(7, "1.2.3.4\n[evil]"); },
                  "the address of ID 7 holds the control character 0x0A at byte 287"},
        TableCase{"Tab", [](DeviceTable& t) { t.SetEntryText(100, "\t"); }, "ID 100"},
        TableCase{"Delete", [](DeviceTable& t) { t.SetEntryText(1, "1\x7f"); }, "0x7F at byte 41"},
        TableCase{"ControlInAnEntryWithoutZero",
                  [](DeviceTable& t) {
                      t.entries[9].fill('A');
                      // Index 38 is the last byte that still counts as text, so the scan has to
                      // reach the very end of an unterminated entry.
                      t.entries[9][38] = '\x01';
                  },
                  "ID 9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table entry whose every byte is escaped in its note still gives a comment line that the
// reader takes: an import never writes a line it would refuse.
TEST(Machines, ImportWritesNoLineOverTheLimit) {
    auto table = std::make_unique<DeviceTable>();
    // Each byte is written as four characters, "\x1B", so 39 of them take 156. With "; ID 100: "
    // and the opening quote (11) and the closing quote with its message (34) the line would have
    // 201 characters, and for IDs 90 to 99 it would have 200, both over the limit of 199.
    for (int id = 90; id <= 100; ++id) table->entries[static_cast<std::size_t>(id)].fill('\x1b');
    std::vector<std::string> leftOut;
    const std::string text = ImportDeviceTable(*table, &leftOut);
    ASSERT_EQ(leftOut.size(), 11u);
    EXPECT_TRUE(ParseMachines(text, kLabel).problems.empty()) << text;
    EXPECT_NE(text.find("\n; ID 100: \"\\x1B\\x1B"), std::string::npos) << text;
    // The dots show that the quoted text was shortened, while the reason after it is still
    // complete.
    EXPECT_NE(text.find("...\" is not an IPv4 address; left out\n"), std::string::npos) << text;
}

struct ImportCase {
    const char* name;
    std::uint8_t storedMode;
    const char* machineTail;  // link and what follows the address in Describe
};

class Imports : public ::testing::TestWithParam<ImportCase> {};

// Only entries that are IPv4 addresses become machines, named "nc" plus their ID. The others are
// returned as notes and also written into the text as comments, so the user finds them in the
// file. Entries left empty produce neither.
TEST_P(Imports, TurnAddressesIntoMachinesAndNameTheRest) {
    const auto& c = GetParam();
    auto table = std::make_unique<DeviceTable>();
    table->SetStoredLinkMode(c.storedMode);
    ASSERT_TRUE(table->SetEntryText(1, "192.168.1.20"));
    ASSERT_TRUE(table->SetEntryText(3, "not an address"));
    // The trailing blank makes this no address; the import does not trim it.
    ASSERT_TRUE(table->SetEntryText(4, "10.0.0.4 "));
    // Written as it is, this text would open a section of its own in the file. The newlines have
    // to come out as "\x0A", which keeps the note on a single comment line.
    ASSERT_TRUE(table->SetEntryText(7, "1.2.3.4\n[evil]\nid = 9"));
    ASSERT_TRUE(table->SetEntryText(50, "010.0.0.1"));
    ASSERT_TRUE(table->SetEntryText(55, "10.0.0.55"));
    table->entries[9].fill('A');  // no zero: the entry's 39 bytes are its text
    ASSERT_TRUE(table->SetEntryText(100, "10.0.0.100"));

    std::vector<std::string> leftOut;
    const std::string text = ImportDeviceTable(*table, &leftOut);
    const MachinesFile f = ParseMachines(text, kLabel);
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    std::vector<std::string> names;
    for (const auto& m : f.machines) {
        const std::string d = Describe(m);
        names.push_back(d.substr(0, d.find('@')));
        EXPECT_NE(d.find(c.machineTail), std::string::npos) << d;
        // The address must be the entry's text unchanged, whichever link the table's mode selects.
        EXPECT_EQ(m.address, table->EntryText(m.id));
        EXPECT_EQ("nc" + std::to_string(m.id), m.name);
    }
    // Ascending IDs, and no "evil" among them: the text of entry 7 did not turn into a machine.
    EXPECT_EQ(names, (std::vector<std::string>{"nc1", "nc55", "nc100"}));

    EXPECT_EQ(
        leftOut,
        (std::vector<std::string>{
            "ID 3: \"not an address\" is not an IPv4 address; left out",
            "ID 4: \"10.0.0.4 \" is not an IPv4 address; left out",
            "ID 7: \"1.2.3.4\\x0A[evil]\\x0Aid = 9\" is not an IPv4 address; left out",
            "ID 9: \"" + std::string(kEntryTextMax, 'A') + "\" is not an IPv4 address; left out",
            "ID 50: \"010.0.0.1\" is not an IPv4 address; left out"}));
    for (const auto& note : leftOut) {
        // The line breaks on both sides show that the note fills a comment line by itself, with
        // nothing spilling over into the next.
        EXPECT_NE(text.find("\n; " + note + "\n"), std::string::npos) << note;
    }
}

// Stored mode 1 gives net and 0 gives serial; 7 stands for a value that is neither and is imported
// as net.
INSTANTIATE_TEST_SUITE_P(Machines, Imports,
                         ::testing::Values(ImportCase{"Net", 1, " net "},
                                           ImportCase{"Com", 0, " serial "},
                                           ImportCase{"NeitherMode", 7, " net "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Machines, ImportOfAComTableUsesTheDefaultSerialDevice) {
    auto table = std::make_unique<DeviceTable>();
    table->SetStoredLinkMode(0);
    ASSERT_TRUE(table->SetEntryText(2, "10.0.0.2"));
    const MachinesFile f = ParseMachines(ImportDeviceTable(*table), kLabel);
    // "@4" means that three lines stand before the first header. The address is kept although the
    // link is serial, so switching the machine to net later loses nothing.
    ASSERT_EQ(Described(f),
              (std::vector<std::string>{"nc2@4 serial 10.0.0.2:502 #2 /dev/ttyS2/115200"}));
}

// Does the same job as the class of this name in the device table tests, but hands out strings,
// which LoadMachines takes. Both sit in unnamed namespaces, so the two definitions do not clash if
// the tests are linked into one program.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "ncferry-machines-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const char* name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// A problem of the whole file starts with a blank, as in "<path>: not a regular file", whereas one
// at a line starts with its number, as in "<path>:4: port ...". No value means that no problem is
// expected.
struct LoadCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::size_t machines;
    std::optional<std::string> problem;  // after "<path>:"
};

class Loads : public ::testing::TestWithParam<LoadCase> {};

// A missing file is no error and just gives no machines, whereas something there that is not a
// regular file is reported. Loading the FIFO must return at once although nobody has it open for
// writing.
TEST_P(Loads, ReadOnlyARegularFileAndNeverBlock) {
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir / "machines.conf";
    c.make(path);
    const MachinesFile f = LoadMachines(path);
    EXPECT_EQ(f.machines.size(), c.machines);
    if (c.problem) {
        ASSERT_EQ(f.problems.size(), 1u) << ::testing::PrintToString(f.problems);
        EXPECT_EQ(f.problems[0], path + ":" + *c.problem);
    } else {
        EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    }
}

// The temporary stream is closed at the end of the statement, so LoadMachines finds the complete
// text.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// In the regular file only section b is faulty, so one machine and one problem come back together.
// The too large file is one byte over the limit and is reported without any of its lines.
INSTANTIATE_TEST_SUITE_P(
    Machines, Loads,
    ::testing::Values(
        LoadCase{"Missing", [](const std::string&) {}, 0, std::nullopt},
        LoadCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0,
                 " not a regular file"},
        LoadCase{"Directory", [](const std::string& p) { fs::create_directory(p); }, 0,
                 " not a regular file"},
        LoadCase{"RegularFile",
                 [](const std::string& p) { Write(p, "[a]\naddress = h\n[b]\nport = x\n"); }, 1,
                 "4: port must be a number from 1 to 65535, not 'x'"},
        LoadCase{"TooLarge",
                 [](const std::string& p) { Write(p, std::string(kMaxMachinesFileSize + 1, ';')); },
                 0, " larger than 1048576 bytes; not read"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    const char* xdg;  // null: unset
    const char* home;
    std::string expected;
};

class DefaultPaths : public ::testing::TestWithParam<PathCase> {};

// Environment variables belong to the whole process, so the old values are saved first and put
// back right after the call, before later tests can see the changed ones.
TEST_P(DefaultPaths, FollowXdgThenHome) {
    const auto& c = GetParam();
    // Copies the value, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable. An unset variable gives nullopt, which differs from one set to an
    // empty string.
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // Without a value the variable is removed rather than set to empty, so a variable that was
    // unset before the test is unset again after it.
    const auto put = [](const char* name, const std::optional<std::string>& v) {
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    const auto xdg = keep("XDG_CONFIG_HOME");
    const auto home = keep("HOME");
    put("XDG_CONFIG_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
    put("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
    const std::string path = DefaultMachinesPath();
    put("XDG_CONFIG_HOME", xdg);
    put("HOME", home);
    EXPECT_EQ(path, c.expected);
}

// A final slash in XDG_CONFIG_HOME is not doubled. An empty or relative value counts as unset and
// the path falls back to .config below HOME; with neither variable the result is an empty string.
INSTANTIATE_TEST_SUITE_P(
    Machines, DefaultPaths,
    ::testing::Values(
        PathCase{"Xdg", "/cfg/", "/home/u", "/cfg/ncferry/machines.conf"},
        PathCase{"EmptyXdg", "", "/home/u", "/home/u/.config/ncferry/machines.conf"},
        PathCase{"RelativeXdg", "cfg", "/home/u", "/home/u/.config/ncferry/machines.conf"},
        PathCase{"NoXdg", nullptr, "/home/u", "/home/u/.config/ncferry/machines.conf"},
        PathCase{"Neither", nullptr, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ncferry::devices
