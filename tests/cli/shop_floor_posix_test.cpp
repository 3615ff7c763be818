// The tool as a shop's scripts and operators meet it: messages and exit statuses, guards before
// anything is sent, many files at once, named machines, JSON for every command, pipes and
// terminals. The real ncferry against the real ncferry-sim.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "devices/device_table.h"
#include "fileservice/sha256.h"
#include "protocol/result_code.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Sha256Of(const std::string& bytes) {
    fileservice::Sha256 hash;
    hash.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return hash.Hex();
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The text= part of each trace line: what the NC was asked.
std::vector<std::string> TraceTexts(const SimProcess& sim) {
    std::vector<std::string> texts;
    for (const auto& line : sim.TraceLines()) {
        const auto at = line.find(" text=");
        if (at != std::string::npos) texts.push_back(line.substr(at + 6));
    }
    return texts;
}

// Runs the tool with a pseudo-terminal as its controlling terminal and standard streams, as a
// person at a terminal does, and answers `answer` once the question ending in "[y/N] " shows.
ToolRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& answer) {
    const std::string program = ToolPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ToolRun run;
    if (pid < 0) return run;
    bool answered = false;
    char buffer[4096];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 20'000) <= 0) break;  // a hung tool fails the test, not the run
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child is gone
        run.out.append(buffer, static_cast<std::size_t>(n));
        if (!answered && run.out.find("[y/N] ") != std::string::npos) {
            answered = true;
            // Ctrl-C, as a terminal reads it, goes alone: it is no line.
            const std::string line = answer == "\x03" ? answer : answer + "\n";
            if (::write(master, line.data(), line.size()) < 0) break;
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class ShopFloor : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "PRG" / "SUB");
        WriteFile(root / "QRXROM.BIN", "rom");
        WriteFile(root / "PRG" / "A.CNC", "G01 X10\r\n");
        WriteFile(root / "PRG" / "B.CNC", Bytes(700, 2));
        WriteFile(root / "PRG" / "C.TXT", "text\n");
        WriteFile(root / "PRG" / "SUB" / "D.CNC", Bytes(300, 3));
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--udp", "127.0.0.1:0", "--root", root.path().string()});
    }

    std::vector<std::string> Link() const { return LinkArgs(Via::Udp, *sim); }

    ToolRun Run(std::vector<std::string> args) {
        auto all = Link();
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, local.path().string());
    }

    // A shell line in which `ncferry` is the tool with its link; status, stdout and stderr.
    ToolRun Shell(const std::string& script) {
        std::string tool = Quote(ToolPath());
        for (const auto& a : Link()) tool += " " + Quote(a);
        const std::string line = "cd " + Quote(local.path().string()) + " && ncferry() { " +
                                 tool + " \"$@\"; }; " + script;
        const auto out = local / ".out";
        const auto err = local / ".err";
        const int rc = std::system(("bash -c " + Quote(line) + " >" + Quote(out.string()) +
                                    " 2>" + Quote(err.string()))
                                       .c_str());
        ToolRun r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
};

// Every failure names its path, keeps the NC's own text and says in English what it means;
// the status tells a refusal (1) from an NC that does not answer (4).
TEST_F(ShopFloor, FailuresSayWhatAndExitByKind) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of stderr
    } cases[] = {
        {{"get", "/PRG/NOPE.NC", "x"}, 1,
         "ncferry: \\PRG\\NOPE.NC: " + protocol::ResultText(0xE2) +
             " (no such file or directory on the NC)\n"},
        {{"--id", "9", "--retries", "1", "ls"}, 4, "(no reply from the NC: check that it is on"},
        {{"--id", "9", "--retries", "0", "get", "/PRG/A.CNC", "x"}, 4, "0xff,Overtime Error"},
        {{"rm", "/QRXROM.BIN"}, 2, "该文件为系统文件不能删除!!! (this is the NC's system file"},
        {{"put", "a.nc", "/TOOLONGNAME.NC"}, 2, "a name of 11 bytes; the NC holds 9 at most"},
        {{"put", "a.nc", "/PRG/A.NCPROGS"}, 2, "an extension of 7 bytes"},
        {{"put", "a.nc", "/PRG/A*.NC"}, 2, "wildcard"},
        {{"put", "a.nc", "/PRG/\xF0\x9F\x98\x80.NC"}, 2, "not a text the NC's code page (GBK) can hold"},
        {{"mkdir", "/NEWDIRECTORY"}, 2, "a name of 12 bytes"},
        {{"put", "a.nc", "/QRXROM.BIN"}, 2, "not replaced without --force"},
        {{"--bogus", "ls"}, 2, "unknown option --bogus"},
        {{"put", "-", "/PRG/"}, 2, "give the REMOTE file name"},
        {{"get", "/PRG/*.XYZ", "."}, 1, "/PRG/*.XYZ: matches no file on the NC"},
    };
    WriteFile(local / "a.nc", "G00\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Nothing but the silent ones' requests and the failed read ever reached the NC: the
    // guards refuse before anything is sent.
    EXPECT_EQ(CountLines(sim->TraceLines(), "Write"), 0);
    EXPECT_EQ(CountLines(sim->TraceLines(), "Create"), 0);
    EXPECT_EQ(ReadFile(root / "QRXROM.BIN"), "rom");
}

TEST_F(ShopFloor, HelpVersionAndTheExitTable) {
    const auto help = RunTool({"-h"});
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(help.out, RunTool({"--help"}).out);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        // Columns, not bytes: the text is ASCII.
        EXPECT_LE(line.size(), 80u) << line;
    }
    for (const char* row : {"  1    the NC answered", "  4    no valid reply", "  141  stdout"}) {
        EXPECT_NE(help.out.find(row), std::string::npos) << row;
    }
    const auto version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ncferry ", 0), 0u) << version.out;
}

// --json gives one parseable document for every command, a failure included, with "exit".
TEST_F(ShopFloor, JsonForEveryCommand) {
    WriteFile(local / "P.NC", "G01 X1\n");
    WriteFile(local / "IpAddr.dat", std::string(4040, '\0'));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"ls", "/PRG"}, 0},
        {{"get", "/PRG/A.CNC", "A.CNC"}, 0},
        {{"get", "--verify", "/PRG/*.CNC", "."}, 0},
        {{"put", "P.NC", "/PRG/"}, 0},
        {{"put", "--verify", "P.NC", "/PRG/Q.NC"}, 0},
        {{"mkdir", "-p", "/N1/N2"}, 0},
        {{"rmdir", "/N1/N2"}, 0},
        {{"rm", "/PRG/Q.NC"}, 0},
        {{"rm", "--yes", "/PRG/*.TXT", "/PRG/NOPE.NC"}, 1},
        {{"get", "--dry-run", "-r", "/PRG", "D"}, 0},
        {{"search", "1", "2"}, 0},
        {{"state"}, 0},
        {{"dnc", "P.NC"}, 0},
        {{"machines"}, 0},
        {{"get", "/PRG/NOPE.NC", "N"}, 1},
        {{"--id", "7", "--retries", "0", "state"}, 4},
        {{"rm", "/QRXROM.BIN"}, 2},
        {{"get", "/PRG/A.CNC"}, 2},
        {{"put", "P.NC", "P.NC", "/PRG/NOTADIR/"}, 1},
        {{"frobnicate"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const auto r = Run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        json doc;
        ASSERT_NO_THROW(doc = json::parse(r.out)) << r.out;
        if (doc.is_object() && (c.status != 0 || doc.contains("files"))) {
            ASSERT_TRUE(doc.contains("exit")) << r.out;
            EXPECT_EQ(doc["exit"], c.status) << r.out;
        }
        if (c.status != 0 && !doc.contains("files")) {
            ASSERT_TRUE(doc.contains("error")) << r.out;
            EXPECT_FALSE(doc["error"]["message"].get<std::string>().empty());
        }
    }
    const auto got = Run({"--json", "get", "/PRG/B.CNC", "B.CNC"});
    const json doc = json::parse(got.out);
    EXPECT_EQ(doc["files"][0]["sha256"], Sha256Of(ReadFile(root / "PRG" / "B.CNC")));
    EXPECT_EQ(doc["files"][0]["bytes"], 700);
    const auto failed = json::parse(Run({"--json", "get", "/PRG/NOPE.NC", "N"}).out);
    EXPECT_EQ(failed["files"][0]["error"]["code"], 0xE2);
    EXPECT_EQ(failed["files"][0]["error"]["cause"], "no such file or directory on the NC");
}

TEST_F(ShopFloor, ManyFilesPatternsAndTrees) {
    // Patterns against the listing, into a directory.
    fs::create_directories(local / "out");
    const auto pattern = Run({"get", "/PRG/?.CNC", "out"});
    ASSERT_EQ(pattern.status, 0) << pattern.err;
    EXPECT_EQ(ReadFile(local / "out" / "A.CNC"), "G01 X10\r\n");
    EXPECT_EQ(ReadFile(local / "out" / "B.CNC"), Bytes(700, 2));
    EXPECT_FALSE(fs::exists(local / "out" / "C.TXT"));

    // A tree into a folder not there yet becomes that folder, as scp does.
    const auto tree = Run({"get", "-r", "/PRG", "tree"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(ReadFile(local / "tree" / "SUB" / "D.CNC"), Bytes(300, 3));
    EXPECT_EQ(ReadFile(local / "tree" / "C.TXT"), "text\n");

    // And back: a local tree onto the NC, directories made as needed.
    fs::create_directories(local / "JOB" / "OPS");
    WriteFile(local / "JOB" / "O1.NC", "O1\n");
    WriteFile(local / "JOB" / "OPS" / "O2.NC", Bytes(1000, 4));
    const auto up = Run({"put", "-r", "JOB", "/"});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(ReadFile(root / "JOB" / "O1.NC"), "O1\n");
    EXPECT_EQ(ReadFile(root / "JOB" / "OPS" / "O2.NC"), Bytes(1000, 4));
    // Again: the directories are there now, and nothing fails for it.
    EXPECT_EQ(Run({"put", "-r", "JOB", "/"}).status, 0);

    // One bad file among several: the others go, and the status is the worst.
    WriteFile(local / "GOOD.NC", "G1\n");
    WriteFile(local / "WAYTOOLONG.NC", "G2\n");
    const auto mixed = Run({"put", "GOOD.NC", "WAYTOOLONG.NC", "/PRG/"});
    EXPECT_EQ(mixed.status, 2) << mixed.err;
    EXPECT_EQ(ReadFile(root / "PRG" / "GOOD.NC"), "G1\n");

    // mkdir -p makes each missing level; an existing one is no error.
    ASSERT_EQ(Run({"mkdir", "-p", "/PRG/X1/X2"}).status, 0);
    EXPECT_TRUE(fs::is_directory(root / "PRG" / "X1" / "X2"));
    EXPECT_EQ(Run({"mkdir", "-p", "/PRG/X1/X2"}).status, 0);
    EXPECT_EQ(Run({"mkdir", "/PRG/X1"}).status, 1);
}

// Patterns in any component are matched against the listings here: the NC, which takes * and
// ? for names, never sees one. A file's path lists its row; a directory is named for what it is.
TEST_F(ShopFloor, PatternsAreMatchedHereAndNeverSent) {
    const std::string gbkDir = "\xDF\x5C";  // 運: its second byte is a backslash
    fs::create_directories(root / "JOBS");
    fs::create_directories(root / gbkDir);
    WriteFile(root / "JOBS" / "J1.CNC", "J1\n");
    WriteFile(root / gbkDir / "Y.CNC", "Y\n");
    WriteFile(local / "a.nc", "G00\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // a part of stdout
        std::string err;  // a part of stderr
    } cases[] = {
        {{"ls", "/PRG/A.CNC"}, 0, "-          9 \\PRG\\A.CNC\n", ""},
        {{"ls", "/PRG/?.CNC"}, 0, "\\PRG\\B.CNC\n", ""},
        {{"ls", "/*/*.CNC"}, 0, "\\運\\Y.CNC\n", ""},
        {{"ls", "/PRG/NOPE.NC"}, 1, "", "/PRG/NOPE.NC: no such file or directory on the NC"},
        {{"ls", "/*/*.XYZ"}, 1, "", "/*/*.XYZ: matches nothing on the NC"},
        {{"get", "/PRG", "x"}, 2, "", "\\PRG: a directory (get -r copies directories)"},
        {{"get", "/*", "."}, 0, "",
         "/*: skipped 3 directories: \\JOBS, \\PRG, \\運 (get -r copies directories)"},
        {{"get", "/J*", "."}, 2, "", "/J*: matches only directories (get -r copies directories)"},
        {{"get", "/*/*.CNC", "."}, 0, "", ""},
        {{"get", "-r", "/J*", "."}, 0, "", ""},
        {{"rm", "/運/*"}, 0, "removed \\運\\Y.CNC\n", ""},
        {{"put", "a.nc", "/P*/"}, 2, "", "wildcard"},
        {{"mkdir", "/P?G/NEW"}, 2, "", "wildcard"},
        {{"rmdir", "/PRG/*"}, 2, "", "wildcard"},
        {{"plot", "--remote", "/PRG/*.CNC"}, 2, "", "wildcard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(local / "QRXROM.BIN"), "rom");
    EXPECT_EQ(ReadFile(local / "PRG" / "A.CNC"), "G01 X10\r\n");
    EXPECT_EQ(ReadFile(local / "運" / "Y.CNC"), "Y\n");
    EXPECT_EQ(ReadFile(local / "JOBS" / "J1.CNC"), "J1\n");
    EXPECT_FALSE(fs::exists(local / "PRG" / "SUB"));
    EXPECT_FALSE(fs::exists(root / gbkDir / "Y.CNC"));
    for (const auto& text : TraceTexts(*sim)) {
        EXPECT_EQ(text.find_first_of("*?"), std::string::npos) << text;
    }
}

// Deleting and sending many: asked about first, listed by --dry-run without a change, refused
// for the NC's system names, going on past a failure, and directories made only where
// something goes into them. A folder's contents (bk/) restore what get -r brought.
TEST_F(ShopFloor, GuardsOfDeletingAndSendingMany) {
    fs::create_directories(local / "bk" / "SUB");
    WriteFile(local / "bk" / "O1.NC", "O1\n");
    WriteFile(local / "bk" / "SUB" / "O2.NC", "O2\n");
    fs::create_directories(local / "REFUSED" / "INNER");
    WriteFile(local / "REFUSED" / "WAYTOOLONG.NC", "x");
    WriteFile(local / "REFUSED" / "INNER" / "ALSOTOOLONG.NC", "y");
    fs::create_directories(local / "EMPTY");
    const auto changes = [&] {
        const auto lines = sim->TraceLines();
        return CountLines(lines, "fn=0x25") + CountLines(lines, "%DeleteFile%") +
               CountLines(lines, "%DeleteDir%") + CountLines(lines, "%CreateDir%");
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // a part of stdout
        std::string err;  // a part of stderr
    };
    const Case unchanging[] = {
        {{"rm", "--dry-run", "-r", "/PRG/SUB"}, 0,
         "would delete \\PRG\\SUB\\D.CNC\nwould delete \\PRG\\SUB\\\n", ""},
        {{"rm", "--dry-run", "/PRG/*"}, 0, "would delete \\PRG\\A.CNC\n",
         "skipped 1 directory: \\PRG\\SUB (rm -r deletes directories)"},
        {{"rm", "--dry-run", "/PRG/NOPE.NC"}, 1, "", "no such file or directory on the NC"},
        {{"get", "--dry-run", "-r", "/PRG", "copy"}, 0,
         "would read \\PRG\\SUB\\D.CNC (300 bytes) -> copy/SUB/D.CNC\n", ""},
        {{"put", "--dry-run", "-r", "bk", "/"}, 0,
         "would create \\bk\\\nwould write bk/O1.NC -> \\bk\\O1.NC\n", ""},
        {{"put", "--dry-run", "-r", "bk/", "/PRG"}, 0, "would write bk/O1.NC -> \\PRG\\O1.NC\n",
         ""},
        {{"rm", "/PRG/A.CNC", "/PRG/B.CNC"}, 2, "",
         "rm: 2 files to delete: confirm on a terminal, or give --yes"},
        {{"rm", "-r", "--yes", "/PRG"}, 2, "", "NC SYSTEM DIR Cannot Delete!!!"},
        {{"rm", "/"}, 2, "", "names the root"},
        // "$DIR/" with DIR unset.
        {{"put", "-r", "--dry-run", "/", "/"}, 2, "", "the local file system's root is not sent"},
    };
    for (const auto& c : unchanging) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1] + " " + c.args.back());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(changes(), 0);
    EXPECT_FALSE(fs::exists(local / "copy"));

    const Case changing[] = {
        {{"rm", "/PRG/SUB"}, 2, "", "\\PRG\\SUB: a directory (rm -r deletes it with all it holds"},
        {{"rm", "--yes", "/PRG/?.CNC"}, 0, "removed \\PRG\\A.CNC\nremoved \\PRG\\B.CNC\n",
         "deleted 2 files\n"},
        // One refused here, one by the NC: the third goes all the same; the worst status.
        {{"rm", "--yes", "/QRXROM.BIN", "/PRG/NOPE.NC", "/PRG/C.TXT"}, 2,
         "removed \\PRG\\C.TXT\n", "deleted 1 file of 2 files; 1 failed"},
        {{"rm", "-r", "--yes", "/PRG/SUB"}, 0,
         "removed \\PRG\\SUB\\D.CNC\nremoved \\PRG\\SUB\\\n", ""},
        {{"put", "-r", "bk/", "/"}, 0, "", ""},
        {{"put", "-r", "REFUSED", "/"}, 2, "", "ALSOTOOLONG.NC: the NC cannot hold this name"},
        {{"put", "-r", "EMPTY", "/"}, 0, "", ""},
    };
    for (const auto& c : changing) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1] + " " + c.args.back());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(root / "QRXROM.BIN"), "rom");
    for (const char* gone : {"A.CNC", "B.CNC", "C.TXT", "SUB"}) {
        EXPECT_FALSE(fs::exists(root / "PRG" / gone)) << gone;
    }
    EXPECT_EQ(ReadFile(root / "O1.NC"), "O1\n");
    EXPECT_EQ(ReadFile(root / "SUB" / "O2.NC"), "O2\n");
    EXPECT_FALSE(fs::exists(root / "bk"));
    EXPECT_FALSE(fs::exists(root / "REFUSED"));
    EXPECT_TRUE(fs::is_directory(root / "EMPTY"));

    // At a terminal the question comes with the list; only yes deletes.
    WriteFile(root / "PRG" / "A.CNC", "a");
    WriteFile(root / "PRG" / "B.CNC", "b");
    auto args = Link();
    args.insert(args.end(), {"rm", "/PRG/A.CNC", "/PRG/B.CNC"});
    const auto no = RunOnTerminal(args, local.path().string(), "n");
    EXPECT_EQ(no.status, 2) << no.out;
    EXPECT_NE(no.out.find("\\PRG\\B.CNC\r\nDelete 2 files on the NC? [y/N] "), std::string::npos)
        << no.out;
    EXPECT_NE(no.out.find("rm: nothing deleted"), std::string::npos) << no.out;
    EXPECT_TRUE(fs::exists(root / "PRG" / "A.CNC"));
    // Ctrl-C at the question is a no at once, not a keypress that waits for another.
    const auto interrupted = RunOnTerminal(args, local.path().string(), "\x03");
    EXPECT_EQ(interrupted.status, 130) << interrupted.out;
    EXPECT_NE(interrupted.out.find("rm: stopped: nothing deleted"), std::string::npos)
        << interrupted.out;
    EXPECT_TRUE(fs::exists(root / "PRG" / "A.CNC"));
    const auto yes = RunOnTerminal(args, local.path().string(), "y");
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_FALSE(fs::exists(root / "PRG" / "A.CNC"));
    EXPECT_FALSE(fs::exists(root / "PRG" / "B.CNC"));
}

TEST_F(ShopFloor, PutGuards) {
    WriteFile(local / "A.CNC", "mine");
    const auto kept = Run({"put", "--no-clobber", "A.CNC", "/PRG/"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("--no-clobber keeps it"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadFile(root / "PRG" / "A.CNC"), "G01 X10\r\n");
    EXPECT_EQ(Run({"put", "--no-clobber", "A.CNC", "/PRG/NEW.CNC"}).status, 0);

    // The system file only with --force.
    WriteFile(local / "rom", "new rom");
    EXPECT_EQ(Run({"put", "rom", "/QRXROM.BIN"}).status, 2);
    EXPECT_EQ(Run({"put", "--force", "rom", "/QRXROM.BIN"}).status, 0);
    EXPECT_EQ(ReadFile(root / "QRXROM.BIN"), "new rom");

    // --as gives the remote name.
    WriteFile(local / "long_local_name.txt", "x");
    EXPECT_EQ(Run({"put", "--as", "SHORT.NC", "long_local_name.txt", "/PRG/"}).status, 0);
    EXPECT_EQ(ReadFile(root / "PRG" / "SHORT.NC"), "x");

    // \PRG\V2.NC typed without quotes arrives as PRGV2.NC: a warning, and it goes where asked.
    const auto eaten = Run({"put", "A.CNC", "PRGV2.NC"});
    EXPECT_EQ(eaten.status, 0);
    EXPECT_NE(eaten.err.find("the shell ate your backslashes: write /PRG/V2.NC"),
              std::string::npos)
        << eaten.err;
    EXPECT_EQ(Run({"-q", "put", "A.CNC", "PRGV3.NC"}).err, "");
}

TEST_F(ShopFloor, StdinStdoutPipesAndTerminals) {
    // put - and dnc - take stdin.
    const auto put = Shell("printf 'G01 X5\\n' | ncferry put - /PRG/IN.NC");
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(ReadFile(root / "PRG" / "IN.NC"), "G01 X5\n");
    const auto dnc = Shell("printf 'G01 X6\\nM30\\n' | ncferry dnc -");
    EXPECT_EQ(dnc.status, 0) << dnc.err;

    // A reader that goes away ends the transfer quietly with 141 and the abort block.
    WriteFile(root / "PRG" / "BIG.NC", std::string(2'000'000, 'G'));
    const auto head =
        Shell("ncferry get /PRG/BIG.NC | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}");
    EXPECT_EQ(head.out, "141\n");
    EXPECT_EQ(head.err, "");
    EXPECT_EQ(CountLines(sim->TraceLines(), kAbortBlock), 1);

    // Non-text bytes are not written to a terminal unless asked for with -.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string tty = ::ttyname(slave);
    const auto binary = Shell("ncferry get /PRG/B.CNC >" + tty);
    EXPECT_EQ(binary.status, 2);
    EXPECT_NE(binary.err.find("give a LOCAL file name, or -"), std::string::npos) << binary.err;
    EXPECT_EQ(Shell("ncferry get /PRG/A.CNC >" + tty).status, 0);
    EXPECT_EQ(Shell("ncferry get /PRG/B.CNC - >" + tty).status, 0);
    ::close(slave);
    ::close(master);
}

TEST_F(ShopFloor, VerboseCountsTheLink) {
    const auto r = Run({"-v", "--id", "9", "--retries", "1", "ls"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("link: request 0x24, attempt 1: " + protocol::ResultText(0xFF) + "; sending again"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("link: requests 2, retries 1, time-outs 2"), std::string::npos) << r.err;

    const auto ok = Run({"-v", "get", "/PRG/B.CNC", "B"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.err.find("round trip median"), std::string::npos) << ok.err;
    EXPECT_NE(ok.err.find("SHA-256 " + Sha256Of(Bytes(700, 2))), std::string::npos) << ok.err;
    EXPECT_EQ(Run({"-q", "get", "/PRG/B.CNC", "B"}).err, "");
}

TEST_F(ShopFloor, DncFailureSaysHowFarItGot) {
    sim.reset();
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--udp", "127.0.0.1:0", "--root", root.path().string(), "--abnormal", "3:7"});
    std::string program;
    for (int i = 1; i <= 200; ++i) program += "N" + std::to_string(i) + " G01 X" + std::to_string(i) + "\n";
    WriteFile(local / "LONG.NC", program);
    const auto r = Run({"dnc", "LONG.NC"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("下位机出现异常状态 异常代码:7 (the NC reported an abnormal state, code 7)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the NC took 2 blocks, 492 bytes: up to line"), std::string::npos)
        << r.err;
}

TEST_F(ShopFloor, NamedMachines) {
    TempDir config;
    fs::create_directories(config / "ncferry");
    WriteFile(config / "ncferry" / "machines.conf",
              "[mill1]\nlink = net\naddress = localhost\nport = " +
                  std::to_string(sim->UdpPort()) + "\nid = 1\n\n[lathe]\nlink = serial\n"
                  "serial = /dev/ttyUSB0\nbaud = 9600\n");
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const auto list = RunTool({"machines"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "mill1\tnet\tlocalhost:" + std::to_string(sim->UdpPort()) +
                            "\tid 1\nlathe\tserial\t/dev/ttyUSB0 9600 baud\tid 1\n");
    const auto ls = RunTool({"-m", "mill1", "ls", "/PRG"});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("A.CNC"), std::string::npos);
    const auto unknown = RunTool({"-m", "nope", "ls"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("nope: no such machine"), std::string::npos);
    EXPECT_EQ(RunTool({"-m", "mill1", "--net", "127.0.0.1", "ls"}).status, 2);

    devices::DeviceTable table;
    table.SetStoredLinkMode(1);
    table.SetEntryText(3, "127.0.0.1");
    const std::string image(reinterpret_cast<const char*>(table.Bytes()), devices::kTableSize);
    WriteFile(local / "IpAddr.dat", image);
    const auto imported = RunTool({"machines", "import", (local / "IpAddr.dat").string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("[nc3]"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("127.0.0.1"), std::string::npos) << imported.out;
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ncferry::testing
