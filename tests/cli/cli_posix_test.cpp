// The command-line tool end to end: the real ncferry against the real ncferry-sim, over
// loopback UDP and over a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "devices/device_table.h"
#include "cli/messages.h"
#include "protocol/result_code.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;

// A device table file: entry 0 starts with `mode`, entries as given.
void WriteTable(const fs::path& p, std::uint8_t mode,
                const std::vector<std::pair<int, std::string>>& entries, std::size_t size = 4040) {
    devices::DeviceTable t;
    t.SetStoredLinkMode(mode);
    for (const auto& [id, text] : entries) {
        // A text of 40 characters fills its entry with no zero at all.
        if (text.size() == devices::kEntrySize) {
            // The size check above makes this copy fill the entry exactly, so it does not run into
            // the next one. The id is used as an index without a check and must name an existing
            // entry.
            std::copy(text.begin(), text.end(), t.entries[static_cast<std::size_t>(id)].begin());
        } else {
            t.SetEntryText(id, text);
        }
    }
    std::string bytes(reinterpret_cast<const char*>(t.Bytes()), devices::kTableSize);
    // Cuts the table or pads it with 'z' to the wanted length. A size of 40 keeps entry 0 alone
    // and drops whatever was set for the others; a size of 0 leaves an empty file.
    bytes.resize(size, 'z');
    WriteFile(p, bytes);
}

// One simulator serving both links on a folder the test prepares.
class Cli : public ::testing::TestWithParam<Via> {
  protected:
    // The listing tests depend on this tree, including the sizes: "rom" is 3 bytes and the program
    // is 9, counting its CR and LF. Port 0 lets the system choose a free UDP port, so simulators
    // running side by side do not collide.
    void SetUp() override {
        fs::create_directories(root / "PRG" / "SUB");
        fs::create_directories(root / "QRX");
        WriteFile(root / "QRXROM.BIN", "rom");
        WriteFile(root / "PRG" / "DROPGLUE.CNC", "G01 X10\r\n");
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--udp", "127.0.0.1:0", "--pty", "--root", root.path().string()});
    }

    // The simulator offers both links at once; the test parameter decides which of them the tool
    // is pointed at.
    std::vector<std::string> Link() const { return LinkArgs(GetParam(), *sim); }

    // The link options go in front, so `args` may begin with further options before the command
    // word. A relative path in `args` is resolved in `cwd` when one is given.
    ToolRun Run(std::vector<std::string> args, const std::string& cwd = "") {
        auto all = Link();
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, cwd);
    }

    // Waits (without a time limit that matters) until the NC has seen `count` requests.
    void AwaitRequests(std::size_t count) {
        // The deadline only keeps a broken run from hanging. A failed ASSERT_LT returns from this
        // helper and not from the calling test, which then carries on with the failure recorded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (sim->TraceLines().size() < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the transfer never started";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Members are destroyed in reverse order, so the simulator object goes before the folder it
    // serves.
    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

TEST_P(Cli, ListsDirectoriesAsRows) {
    // The three root rows are searched for one by one, so their order is left open. The listing of
    // PRG below is compared whole, which does fix the order there.
    const auto r = Run({"ls"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("d          0 PRG\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("d          0 QRX\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-          3 QRXROM.BIN\n"), std::string::npos) << r.out;

    const auto sub = Run({"ls", "/PRG/"});
    ASSERT_EQ(sub.status, 0) << sub.err;
    EXPECT_EQ(sub.out, "d          0 SUB\n-          9 DROPGLUE.CNC\n");
    // The trace shows what reached the NC: the slashes typed by the user have become backslashes,
    // and the directory was asked for once.
    EXPECT_EQ(CountLines(sim->TraceLines(), "text=%DirList%%\\PRG\\"), 1);

    // The same directory without any separator around it, which must lead to the same listing.
    const auto json = Run({"--json", "ls", "PRG"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(
        json.out,
        "[\n  {\"name\": \"SUB\", \"type\": \"d\", \"size\": 0, \"attribute\": 16},\n"
        "  {\"name\": \"DROPGLUE.CNC\", \"type\": \"-\", \"size\": 9, \"attribute\": 32}\n]\n");
}

// Test parameters belong to a suite name, so this suite shares the fixture of Cli but needs its
// own instantiation line further down; without it these tests would not run.
class RoundTrips : public Cli {};

TEST_P(RoundTrips, PutThenGetIsByteExact) {
    // The sizes sit around the 246-byte block: none, one byte, exactly one block, one byte over,
    // and 500 bytes, which make two full blocks and 8 bytes. The last size, 1 MiB, takes 4,263
    // blocks.
    for (const std::size_t size : {0u, 1u, 246u, 247u, 500u, 1u << 20}) {
        SCOPED_TRACE(size);
        const std::string content = Bytes(size, static_cast<unsigned>(size) + 1);
        const auto file = local / "RT.BIN";
        WriteFile(file, content);
        // The target ends in a separator, so it names a directory and the file keeps its local
        // name, RT.BIN. Each round puts to that same name, so the earlier content has to be
        // replaced.
        const auto put = Run({"put", file.string(), "/PRG/"});
        ASSERT_EQ(put.status, 0) << put.err;
        EXPECT_EQ(ReadFile(root / "PRG" / "RT.BIN"), content);

        const auto back = local / "BACK.BIN";
        const auto get = Run({"get", "\\PRG\\RT.BIN", back.string()});
        ASSERT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(ReadFile(back), content);

        // Without a local name the content goes to standard output, where not a byte may be added
        // or translated.
        const auto toStdout = Run({"get", "PRG/RT.BIN"});
        ASSERT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, content);
    }
}

TEST_P(RoundTrips, VerifiedPutUnderAnotherName) {
    const std::string content = Bytes(5000, 7);
    WriteFile(local / "SRC.NC", content);
    // The target does not end in a separator, so its last part, DST.NC, becomes the new name on
    // the NC.
    const auto r = Run({"--verify", "put", (local / "SRC.NC").string(), "PRG/SUB/DST.NC"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(root / "PRG" / "SUB" / "DST.NC"), content);
    // Sent once, read back once.
    EXPECT_EQ(CountLines(sim->TraceLines(), "text=\\PRG\\SUB\\DST.NC"), 2);
}

TEST_P(Cli, ChangesTheNcsDirectories) {
    ASSERT_EQ(Run({"mkdir", "/PRG/NEWDIR"}).status, 0);
    EXPECT_TRUE(fs::is_directory(root / "PRG" / "NEWDIR"));
    ASSERT_EQ(Run({"rmdir", "PRG\\NEWDIR"}).status, 0);
    EXPECT_FALSE(fs::exists(root / "PRG" / "NEWDIR"));
    ASSERT_EQ(Run({"rm", "/PRG/DROPGLUE.CNC"}).status, 0);
    EXPECT_FALSE(fs::exists(root / "PRG" / "DROPGLUE.CNC"));
    // Read once after the three commands. Both spellings of the paths must arrive with
    // backslashes, and a count of 1 for each shows that no change was sent twice.
    const auto lines = sim->TraceLines();
    EXPECT_EQ(CountLines(lines, "text=%CreateDir%\\PRG\\NEWDIR"), 1);
    EXPECT_EQ(CountLines(lines, "text=%DeleteDir%\\PRG\\NEWDIR"), 1);
    EXPECT_EQ(CountLines(lines, "text=%DeleteFile%\\PRG\\DROPGLUE.CNC"), 1);
}

// Names whose GBK form has a 0x5C second byte (錦 E5 5C, 誠 D5 5C, 運 DF 5C): put, ls, get,
// rm, mkdir and rmdir keep them whole instead of splitting at that byte.
TEST_P(Cli, GbkNamesWithABackslashByteStayWhole) {
    const std::string content = Bytes(600, 9);
    WriteFile(local / "L.TXT", content);
    ASSERT_EQ(Run({"mkdir", "錦"}).status, 0);
    // On POSIX only the slash separates path parts, so a 0x5C byte is an ordinary character in a
    // file name and the raw GBK bytes name a single directory.
    EXPECT_TRUE(fs::is_directory(root / "\xE5\x5C"));
    ASSERT_EQ(Run({"put", (local / "L.TXT").string(), "錦/誠A.NC"}).status, 0);
    // Here a real separator stands directly before a character that holds a 0x5C byte itself; the
    // first must split the path and the second must not.
    ASSERT_EQ(Run({"put", (local / "L.TXT").string(), "\\運.NC"}).status, 0);
    // The literal is split before the A because a hex escape takes as many hex digits as follow:
    // \x5CA would be read as one escape.
    EXPECT_EQ(ReadFile(root / "\xE5\x5C" / "\xD5\x5C" "A.NC"), content);
    EXPECT_EQ(ReadFile(root / "\xDF\x5C.NC"), content);

    const auto ls = Run({"ls", "/錦/"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    // The names come back from the NC as GBK and are printed in the encoding of this source, so
    // the test can search for them as typed.
    EXPECT_NE(ls.out.find("誠A.NC"), std::string::npos) << ls.out;
    const auto back = local / "BACK";
    ASSERT_EQ(Run({"get", "錦\\誠A.NC", back.string()}).status, 0);
    EXPECT_EQ(ReadFile(back), content);

    ASSERT_EQ(Run({"rm", "/錦/誠A.NC"}).status, 0);
    ASSERT_EQ(Run({"rm", "運.NC"}).status, 0);
    ASSERT_EQ(Run({"rmdir", "錦/"}).status, 0);
    EXPECT_FALSE(fs::exists(root / "\xE5\x5C"));
    EXPECT_FALSE(fs::exists(root / "\xDF\x5C.NC"));
}

TEST_P(Cli, ProtectedNamesAreRefusedBeforeAnythingIsSent) {
    // The protected name is recognised as the last part of the path, at any depth and with a
    // trailing separator. Status 2 is the same one that faulty command lines get.
    struct {
        std::vector<std::string> args;
        const char* text;
    } const cases[] = {{{"rm", "QRXROM.BIN"}, "该文件为系统文件不能删除!!!"},
                       {{"rm", "/PRG/QRXROM.BIN"}, "该文件为系统文件不能删除!!!"},
                       {{"rmdir", "PRG"}, "NC SYSTEM DIR Cannot Delete!!!"},
                       {{"rmdir", "/PRG/SUB/QRX/"}, "NC SYSTEM DIR Cannot Delete!!!"}};
    for (const auto& c : cases) {
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
    // This must come before the next command, which does reach the NC and adds to the trace.
    EXPECT_TRUE(sim->TraceLines().empty());
    EXPECT_TRUE(fs::exists(root / "QRXROM.BIN"));

    // Letter case counts: this one goes to the NC, whatever it makes of it.
    Run({"rm", "qrxrom.bin"});
    // Only the arrival of the request is checked here; the exit status of that run is not looked
    // at.
    EXPECT_GE(CountLines(sim->TraceLines(), "text=%DeleteFile%\\qrxrom.bin"), 1);
}

TEST_P(Cli, RefusedCommandShowsTheStatusTextAndFails) {
    const auto r = Run({"rmdir", "/NOSUCH"});
    EXPECT_EQ(r.status, 1);
    const auto lines = sim->TraceLines();
    ASSERT_FALSE(lines.empty());
    const auto at = lines.back().find("reply=exception:0x");
    ASSERT_NE(at, std::string::npos) << lines.back();
    // The searched text is 18 characters long, so the two hex digits start at `at` + 18: a trace
    // ending in 0xe2 gives 226. Taking the code from the trace ties the message to what the
    // simulator really answered, with no code fixed in the test.
    const auto code =
        static_cast<protocol::ResultCode>(std::stoi(lines.back().substr(at + 18, 2), nullptr, 16));
    EXPECT_EQ(r.err, "ncferry: " + cli::NcFailureText("/NOSUCH", code) + "\n");
}

TEST_P(Cli, SilentNcFailsAfterRetriesPlusOneAttempts) {
    // Device 9 gets no answer from this simulator. Two retries after the first attempt make three
    // requests, and status 4 stands for no reply, apart from the 1 of a refusal.
    const auto r = Run({"--id", "9", "--retries", "2", "--timeout", "100", "ls"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "ncferry: " + cli::NcFailureText("/", protocol::result::kNoReply) + "\n");
    // The space behind the 9 keeps longer numbers that begin with 9 out of the count.
    EXPECT_EQ(CountLines(sim->TraceLines(), "id=9 "), 3);
}

TEST_P(Cli, LocalFileErrorsExitWithThreeAndSendNothing) {
    const auto missing = Run({"put", (local / "NOPE.NC").string()});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("NOPE.NC"), std::string::npos);
    // A directory can be named as the source but not read as a file, so it ends like a missing
    // one.
    const auto dir = Run({"put", local.path().string(), "/X.NC"});
    EXPECT_EQ(dir.status, 3);
    // Checked before the get below, because nothing is claimed about how much that one sends
    // before it fails.
    EXPECT_TRUE(sim->TraceLines().empty());

    // The parent folders do not exist, and the tool is expected to fail instead of creating them.
    const auto badTarget =
        Run({"get", "/PRG/DROPGLUE.CNC", (local / "no" / "such" / "A").string()});
    EXPECT_EQ(badTarget.status, 3);
}

TEST_P(Cli, FailedGetLeavesAnExistingLocalFileAlone) {
    const auto target = local / "KEEP.NC";
    WriteFile(target, "precious");
    const auto r = Run({"get", "/PRG/MISSING.NC", target.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(target), "precious");
    // The folder must hold KEEP.NC and nothing else, so a partly written or temporary file left
    // behind would fail here.
    EXPECT_EQ(std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()), 1);
}

TEST_P(Cli, CtrlCDuringPutSendsTheAbortBlock) {
    const auto source = local / "BIG.BIN";
    // At 246 bytes a block, 4 MiB take 17,051 blocks, so the transfer is still far from its end
    // when the signal comes after 20 requests.
    WriteFile(source, Bytes(4u << 20, 4));
    // The lambda is called on the spot to build the arguments. The tool is started without waiting
    // for it, which Run could not do.
    RunningTool tool([&] {
        auto a = Link();
        a.insert(a.end(), {"put", source.string()});
        return a;
    }());
    AwaitRequests(20);
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    // 130 is the shell convention of 128 plus the signal number, and SIGINT is 2.
    EXPECT_EQ(r.status, 130) << r.err;
    const auto lines = sim->TraceLines();
    // Exactly one abort block, and it is the last thing sent: no data may follow once the transfer
    // has been given up.
    EXPECT_EQ(CountLines(lines, kAbortBlock), 1);
    EXPECT_NE(lines.back().find(kAbortBlock), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, Cli, ::testing::Values(Via::Udp, Via::Pty), ViaName);
INSTANTIATE_TEST_SUITE_P(Links, RoundTrips, ::testing::Values(Via::Udp, Via::Pty), ViaName);

// ---- search ----

class Search : public ::testing::TestWithParam<Via> {};

TEST_P(Search, ListsTheIdsThatAnswerAndSkipsEntriesHoldingZero) {
    TempDir root;
    fs::create_directories(root / "2");
    fs::create_directories(root / "4");
    // The simulator answers for devices 2 and 4 alone. Devices 1 and 5 have an address in the
    // table but stay silent, while device 3 has a zero in place of one.
    SimProcess sim(
        {"--udp", "127.0.0.1:0", "--pty", "--root", root.path().string(), "--ids", "2,4"});
    TempDir work;
    WriteTable(work / "IpAddr.dat", 1,
               {{1, "127.0.0.1"}, {2, "127.0.0.1"}, {3, "0"}, {4, "127.0.0.1"}, {5, "127.0.0.1"}});
    // Over UDP the link mode and the addresses come from ./IpAddr.dat.
    std::vector<std::string> args = {"--port", std::to_string(sim.UdpPort())};
    // A serial line given on the command line does not lead to the table by itself, so the file is
    // named as well; the relative name works because the tool runs in `work`.
    if (GetParam() == Via::Pty) args = {"--serial", sim.PtyPath(), "--device-table", "IpAddr.dat"};
    auto plain = args;
    plain.insert(plain.end(), {"search", "1", "5"});
    const auto r = RunTool(plain, work.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n4\n");
    const auto lines = sim.TraceLines();
    // Device 3 must not be asked at all, unlike 1 and 5, which are asked and give no answer.
    EXPECT_EQ(CountLines(lines, "id=3 "), 0);
    for (const char* id : {"id=1 ", "id=2 ", "id=4 ", "id=5 "}) {
        // At least one, because a silent device may be asked more than once.
        EXPECT_GE(CountLines(lines, id), 1) << id;
    }
    // Comparing with the total number of lines shows that the search sent nothing but search
    // requests.
    EXPECT_EQ(CountLines(lines, "text=%SearchId"), static_cast<int>(lines.size()));

    auto json = args;
    json.insert(json.end(), {"--json", "search", "1", "5"});
    const auto j = RunTool(json, work.path().string());
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.out, "[2, 4]\n");
}

INSTANTIATE_TEST_SUITE_P(Links, Search, ::testing::Values(Via::Udp, Via::Pty), ViaName);

// ---- the stored link ----

struct TableCase {
    const char* name;
    std::size_t size;  // bytes of IpAddr.dat; 0 with `present` false means no file
    bool present;
    // 0 selects the serial link and 1 the network; 2 is neither and is reported as an error.
    std::uint8_t mode;
    std::string address;  // entry 1
    int status;
    // A part of the expected error output, not the whole of it.
    const char* says;
};

class StoredLink : public ::testing::TestWithParam<TableCase> {};

TEST_P(StoredLink, ComesFromIpAddrDatOrIsExplained) {
    const auto& c = GetParam();
    TempDir nc;
    fs::create_directories(nc / "PRG");
    SimProcess sim({"--udp", "127.0.0.1:0", "--root", nc.path().string()});
    TempDir work;
    // The address is written even where the size then cuts it off, so OnlyEntryZero fails for want
    // of an entry and not because of a bad one.
    if (c.present) WriteTable(work / "IpAddr.dat", c.mode, {{1, c.address}}, c.size);
    // Neither a network address nor a serial line is given, so the link has to come from
    // IpAddr.dat in the working directory. With no retries, the cases that get no answer end after
    // one attempt.
    const auto r = RunTool({"--port", std::to_string(sim.UdpPort()), "--retries", "0", "ls"},
                           work.path().string());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.status == 0) {
        EXPECT_EQ(r.out, "d          0 PRG\n");
    }
}

// The statuses separate the causes: 3 for a file that cannot be used, 2 for a table without a
// usable setting, and 4 for a setting that was tried but brought no reply.
INSTANTIATE_TEST_SUITE_P(
    Cli, StoredLink,
    ::testing::Values(
        TableCase{"NoFile", 0, false, 0, "", 3, "IpAddr.dat"},
        // An empty file is as good as none.
        TableCase{"EmptyFile", 0, true, 1, "127.0.0.1", 3, "IpAddr.dat"},
        // All zero: Com on the window's COM3, which this machine cannot reach as an NC.
        TableCase{"AllZero", 4040, true, 0, "", 4, ""},
        TableCase{"OnlyEntryZero", 40, true, 1, "127.0.0.1", 2, "no address for device 1"},
        TableCase{"WholeTable", 4040, true, 1, "127.0.0.1", 0, ""},
        TableCase{"LongerFile", 5000, true, 1, "127.0.0.1", 0, ""},
        TableCase{"NeitherMode", 4040, true, 2, "127.0.0.1", 2, "stores no link mode"},
        // No zero in the entry: read as its first 39 characters, which are no address.
        TableCase{"UnterminatedEntry", 4040, true, 1, std::string(40, '7'), 4,
                  "0xff,Overtime Error"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- usage ----

TEST(CliUsage, FaultyCommandLinesExitWithTwo) {
    // Several values lie just outside their range: device 0 and 101, 65536 retries, and a name of
    // 99 letters that makes 100 characters with its separator. No simulator runs, so a line that
    // was wrongly accepted would end with another status than 2.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--net", "127.0.0.1", "--serial", "/dev/null", "ls"},
        {"--net", "", "ls"},
        {"-m", "mill", "--net", "127.0.0.1", "ls"},
        {"--baud", "12345", "ls"},
        {"--id", "0", "ls"},
        {"--id", "101", "ls"},
        {"--port", "70000", "ls"},
        {"--net", "127.0.0.1", "--retries", "65536", "ls"},
        {"--net", "127.0.0.1", "get"},
        {"--net", "127.0.0.1", "rm", "A", "B"},
        {"--net", "127.0.0.1", "--verify", "rm", "A"},
        {"--net", "127.0.0.1", "-p", "rmdir", "A"},
        {"--net", "127.0.0.1", "--bogus", "ls"},
        {"--net", "127.0.0.1", "search", "1", "300"},
        {"--net", "127.0.0.1", "get", "/"},
        {"--net", "127.0.0.1", "get", "/" + std::string(99, 'N')},
    };
    for (const auto& args : cases) {
        const auto r = RunTool(args);
        // Put into the failure message, since the loop would not otherwise say which command line
        // went wrong.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << r.err;
        EXPECT_NE(r.err.find("ncferry: "), std::string::npos) << joined;
    }
    const auto help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ncferry"), std::string::npos);
}

// ---- progress ----

TEST(CliProgress, DrawsABarWhenStderrIsATerminal) {
    TempDir nc;
    WriteFile(nc / "P.BIN", Bytes(100000, 5));
    SimProcess sim({"--udp", "127.0.0.1:0", "--root", nc.path().string()});
    // The test holds the master side and hands the slave to the tool as its stderr. O_NOCTTY keeps
    // the terminal from becoming the controlling one of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt have to come before the slave is opened, because a locked slave cannot
    // be opened.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    TempDir work;
    // Declared outside the block so that the result outlives the RunningTool, which is gone before
    // the terminal is read.
    ToolRun r;
    {
        RunningTool tool({"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort()), "get",
                          "/P.BIN", (work / "P.BIN").string()},
                         "", slave);
        ::close(slave);
        r = tool.Wait();
    }
    ASSERT_EQ(r.status, 0);
    std::string shown;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // The tool has finished, so all its output is already waiting. With O_NONBLOCK set, read
    // returns -1 once that is drained instead of blocking, and the loop ends.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    // 100,000 bytes divided by 1024 are 97.66, shown as 97.7 KiB.
    EXPECT_NE(shown.find("P.BIN ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("100% 97.7 KiB/97.7 KiB"), std::string::npos) << shown;

    // Not a terminal: nothing but errors on stderr.
    const auto quiet = RunTool({"--net", "127.0.0.1", "--port", std::to_string(sim.UdpPort()),
                                "get", "/P.BIN", (work / "Q.BIN").string()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

// The DNC stream and the state query, against a simulator set up for them.
class Dnc : public ::testing::TestWithParam<Via> {
  protected:
    // Each test calls this first, with the options it needs; Args and DataBlocks use `sim` and
    // must not run before it. The program the simulated NC accepts ends up in taken.nc.
    void Start(std::vector<std::string> args) {
        args.insert(args.end(), {"--udp", "127.0.0.1:0", "--pty", "--dnc-out", taken().string()});
        sim = std::make_unique<SimProcess>(args);
    }
    fs::path taken() const { return local / "taken.nc"; }
    std::vector<std::string> Args(std::vector<std::string> rest) const {
        std::vector<std::string> all = LinkArgs(GetParam(), *sim);
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }
    // Keeps the trace lines of the DNC function except block 0, which opens the stream. An abort
    // block passes the filter too, and the Ctrl-C test relies on finding it here.
    std::vector<std::string> DataBlocks() const {
        std::vector<std::string> out;
        for (const auto& l : sim->TraceLines())
            if (l.find("fn=0x25") != std::string::npos && l.find("block=0 ") == std::string::npos)
                out.push_back(l);
        return out;
    }

    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

TEST_P(Dnc, StreamsTheProgramWithALeadingPercentAsCr) {
    Start({});
    // 10 characters of heading, 600 of G and 7 of ending make 617, which fill two blocks of 246
    // and part of a third.
    const std::string program = "%\r\nO0001\r\n" + std::string(600, 'G') + "\r\nM30\r\n";
    WriteFile(local / "A.NC", program);
    const auto r = RunTool(Args({"dnc", (local / "A.NC").string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = program;
    // Only the percent sign in front is exchanged, one character for another, so the length stays
    // the same.
    expected[0] = '\r';
    EXPECT_EQ(ReadFile(taken()), expected);
    EXPECT_EQ(DataBlocks().size(), 3u);
}

TEST_P(Dnc, AbnormalStateIsReportedWithItsCode) {
    Start({"--abnormal", "2:7"});
    WriteFile(local / "B.NC", std::string(1000, 'X'));
    const auto r = RunTool(Args({"dnc", (local / "B.NC").string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("下位机出现异常状态 异常代码:7"), std::string::npos) << r.err;
    // The program would need five blocks, so stopping at two shows that the tool gave up when the
    // state was reported and did not send the rest.
    EXPECT_EQ(DataBlocks().size(), 2u);
}

TEST_P(Dnc, CtrlCSendsTheAbortBlockUntilTheNcTakesIt) {
    Start({"--dnc-pace", "60000"});  // the NC takes no block for a minute
    WriteFile(local / "C.NC", std::string(1000, 'Y'));
    RunningTool tool(Args({"dnc", (local / "C.NC").string()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The signal is held back until three data lines are in the trace, so it hits a running stream
    // and not the start of the tool.
    while (DataBlocks().size() < 3) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tool.Signal(SIGINT);
    const auto r = tool.Wait();
    EXPECT_EQ(r.status, 130);
    EXPECT_NE(r.err.find("stopped"), std::string::npos) << r.err;
    // Read after the tool has ended, so the last line is the final block it sent.
    const auto blocks = DataBlocks();
    EXPECT_NE(blocks.back().find(kAbortBlock), std::string::npos) << blocks.back();
    EXPECT_EQ(ReadFile(taken()), "");  // the NC machined nothing
}

TEST_P(Dnc, UnreadableProgramSendsNothing) {
    Start({});
    const auto r = RunTool(Args({"dnc", (local / "NONE.NC").string()}));
    // The status for local file errors. The program is found to be unreadable before the stream is
    // opened, so the NC sees no request.
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(sim->TraceLines().empty());
}

TEST_P(Dnc, StateQueryShowsTheRecordAndItsFields) {
    // The record has 18 bytes. Offsets 8 and 9 hold 09 and 01, which read with the low byte first
    // give 9 + 256 = 265, the abnormal code expected below.
    Start({"--state", "000102030405060709010000000000010203"});
    const auto r = RunTool(Args({"state"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump puts 16 bytes on a line with the offset in hex, so the remaining two bytes start at
    // 0010.
    EXPECT_EQ(r.out,
              "0000  00 01 02 03 04 05 06 07 09 01 00 00 00 00 00 01\n"
              "0010  02 03\n"
              "AbnormalCode: 265\n"
              "NextBlockReady: 1\n");
    const auto json = RunTool(Args({"--json", "state"}));
    EXPECT_EQ(json.out,
              "{\"bytes\":\"000102030405060709010000000000010203\",\"abnormalCode\":265,"
              "\"nextBlockReady\":1}\n");
}

INSTANTIATE_TEST_SUITE_P(Links, Dnc, ::testing::Values(Via::Udp, Via::Pty), ViaName);

}  // namespace
}  // namespace ncferry::testing
