// Names holding every kind of byte that is not text, through the real tool against the real
// simulator: every --json document and every record of the log is one text nlohmann's strict
// parser takes, holds nothing a terminal would act on, and carries the name, its bytes that are
// not UTF-8 as the Latin-1 characters of their values.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"
#include "support/sim_process.h"

namespace ncferry::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct BadName {
    const char* kind;
    std::string bytes;  // as a local file's name and as the NC's file name hold it
    std::string text;   // the local name in the documents (UTF-8)
    std::string nc;     // the NC's name in the documents, its code page (GBK) read where it can
                        // be; empty for a name no NC holds
};

// Each name ends in ".NC", as the NC's listing shows its files.
const std::vector<BadName> kNames = {
    {"overlong", "A\xC0\x80.NC", "A\u00C0\u0080.NC", "A\u7EAE.NC"},
    {"surrogate", "B\xED\xA0\x80.NC", "B\u00ED\u00A0\u0080.NC", "B\u980E\u20AC.NC"},
    {"past U+10FFFF", "C\xF4\x90\x80\x80.NC", "C\u00F4\u0090\u0080\u0080.NC",
     "C\u9B6B\u20AC\u20AC.NC"},
    {"stray continuation", "D\x80.NC", "D\u0080.NC", "D\u20AC.NC"},
    {"truncated", "E\xE4\xB8.NC", "E\u00E4\u00B8.NC", "E\u6D93.NC"},
    {"GBK", "\xC4\xE3\xBA\xC3.NC", "\u00C4\u00E3\u00BA\u00C3.NC", "\u4F60\u597D.NC"},
    {"not GBK either", "H\xFF.NC", "H\u00FF.NC", "H\u00FF.NC"},
    {"backslash as a GBK byte", "\xDF\x5C.NC", "\u00DF\\.NC", "\u904B.NC"},
    {"control characters", "F\x01\x1B\x7F\xC2\x85.NC", "F\x01\x1B\x7F\u0085.NC", ""},
    {"quote and backslash", "G\"\\.NC", "G\"\\.NC", ""},
};

// Nothing but line ends below 0x20, no DEL and no C1 control: raw, a terminal would act on them.
bool TerminalSafe(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

void CollectStrings(const json& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& member : value) CollectStrings(member, out);
    }
}

bool Carries(const json& doc, const std::string& text) {
    std::vector<std::string> strings;
    CollectStrings(doc, strings);
    return std::any_of(strings.begin(), strings.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// The one document of `out`, as the strict parser reads it; null after failing the test.
json Document(const std::string& out) {
    EXPECT_TRUE(TerminalSafe(out)) << out;
    try {
        return json::parse(out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << out;
        return nullptr;
    }
}

// The names the NC holds, as `field` gives them.
std::set<std::string> Texts(std::string BadName::*field, const std::string& prefix) {
    std::set<std::string> out;
    for (const BadName& n : kNames) {
        if (!n.nc.empty()) out.insert(prefix + n.*field);
    }
    return out;
}

class JsonNames : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "PRG");
        fs::create_directories(root / "BAD");
        WriteFile(root / "PRG" / "A.NC", "G01 X1\n");
        for (const BadName& n : kNames) {
            WriteFile(local / n.bytes, "G01 X2\nG01 Y2\n");
            WriteFile(root / "BAD" / n.bytes, "G01 X3\n");
        }
        fs::create_directories(local / "out");
        fs::create_directories(local / "config" / "ncferry");
        ::setenv("XDG_CONFIG_HOME", (local / "config").c_str(), 1);
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--udp", "127.0.0.1:0", "--root", root.path().string()});
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // The tool with --json and the test's own log; over UDP to the simulator unless `args`
    // names a machine.
    ToolRun Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--json", "--log", log};
        if (args.front() != "-m") {
            for (const char* a : {"--net", "127.0.0.1", "--port"}) all.push_back(a);
            all.push_back(std::to_string(sim->UdpPort()));
        }
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, local.path().string());
    }

    // The machine "m" + the name, at the simulator.
    void WriteMachine(const std::string& name) {
        WriteFile(local / "config" / "ncferry" / "machines.conf",
                  "[" + name + "]\naddress = 127.0.0.1\nport = " + std::to_string(sim->UdpPort()) +
                      "\nid = 1\n");
    }

    TempDir root;
    TempDir local;
    std::unique_ptr<SimProcess> sim;
    std::string log = (local / "transfers.jsonl").string();
};

// Typed and local names: each command's document carries the name whether it succeeds or
// fails, and the log's records do too.
TEST_F(JsonNames, EveryDocumentCarriesTypedAndLocalNames) {
    int k = 0;
    for (const BadName& n : kNames) {
        SCOPED_TRACE(n.kind);
        const std::string remote = "P" + std::to_string(++k) + ".NC";
        const std::vector<std::vector<std::string>> commands = {
            {"put", "--as", remote, n.bytes, "/PRG/"},
            {"put", n.bytes, "/PRG/"},
            {"put", "--dry-run", n.bytes, "/PRG/"},
            {"get", "/PRG/A.NC", "out/" + n.bytes},
            {"get", "--dry-run", "/PRG/A.NC", "out/" + n.bytes},
            {"get", "/PRG/" + n.bytes, "x"},
            {"ls", "/PRG/" + n.bytes},
            {"mkdir", "/" + n.bytes},
            {"rm", "/" + n.bytes},
            {"dnc", n.bytes},
            {"plot", n.bytes},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front() + " " + args[1]);
            const ToolRun r = Run(args);
            const json doc = Document(r.out);
            EXPECT_TRUE(Carries(doc, n.text)) << r.out << r.err;
        }
        // A machine of that name; the machines file refuses one with control characters, and
        // says so in its own quoting.
        WriteMachine("m" + n.bytes);
        const ToolRun viaMachine =
            Run({"-m", "m" + n.bytes, "put", "--as", remote, n.bytes, "/PRG/"});
        const json doc = Document(viaMachine.out);
        if (viaMachine.status == 0) {
            EXPECT_TRUE(Carries(doc, n.text)) << viaMachine.out;
        }
        EXPECT_EQ(ReadFile(root / "PRG" / ("P" + std::to_string(k) + ".NC")), "G01 X2\nG01 Y2\n");
    }

    // Machine names from the same bytes, those the machines file takes.
    std::string conf;
    for (const BadName& n : kNames) {
        conf += "[m" + n.bytes + "]\naddress = 127.0.0.1\nport = 502\n";
    }
    WriteFile(local / "config" / "ncferry" / "machines.conf", conf);
    const json machines = Document(Run({"machines"}).out);
    ASSERT_TRUE(machines.is_array());
    EXPECT_FALSE(machines.empty());
    std::set<std::string> machineNames;
    for (const BadName& n : kNames) machineNames.insert("m" + n.text);
    for (const auto& m : machines)
        EXPECT_EQ(machineNames.count(m["name"].get<std::string>()), 1u) << m;

    // The log: a record a line, each one the strict parser takes; the names in them.
    std::istringstream lines(ReadFile(log));
    std::vector<json> records;
    for (std::string line; std::getline(lines, line);) {
        records.push_back(Document(line));
    }
    for (const BadName& n : kNames) {
        SCOPED_TRACE(n.kind);
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const json& r) {
            return r.value("local", "") == n.text && r.value("op", "") == "put" &&
                   r.value("ok", false);
        }));
    }
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const json& r) {
        return machineNames.count(r.value("machine", "")) == 1;
    }));
    const json listed = Document(Run({"log"}).out);
    EXPECT_EQ(listed.size(), records.size());
    EXPECT_EQ(listed, json(records));

    // Documents without names pass the same parser.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"state"}, {"search", "1", "2"}}) {
        EXPECT_TRUE(Document(Run(args).out).is_structured()) << args.front();
    }
}

// The NC's names: listings, trial runs, reads and deletions give each name as the NC's code
// page reads it, and bytes it does not read as their Latin-1 characters.
TEST_F(JsonNames, EveryDocumentCarriesTheNcsNames) {
    const auto names = Texts(&BadName::nc, "");
    const auto paths = Texts(&BadName::nc, "\\BAD\\");

    const json ls = Document(Run({"ls", "/BAD"}).out);
    std::set<std::string> listed;
    for (const auto& row : ls) listed.insert(row["name"].get<std::string>());
    EXPECT_EQ(listed, names);

    const json matched = Document(Run({"ls", "/BAD/*"}).out);
    ASSERT_EQ(matched.size(), names.size()) << matched;
    for (const auto& row : matched) {
        EXPECT_EQ(row["path"], "\\BAD\\" + row["name"].get<std::string>()) << row;
    }

    const json planned = Document(Run({"get", "--dry-run", "/BAD/*", "out"}).out);
    std::set<std::string> planRemotes;
    for (const auto& step : planned["dryRun"])
        planRemotes.insert(step["remote"].get<std::string>());
    EXPECT_EQ(planRemotes, paths);

    // Names a local folder cannot hold are skipped, said on stderr; the rest arrive.
    const json got = Document(Run({"get", "/BAD/*", "out"}).out);
    ASSERT_FALSE(got["files"].empty()) << got;
    for (const auto& f : got["files"]) {
        const std::string remote = f["remote"];
        EXPECT_EQ(paths.count(remote), 1u) << remote;
        if (f["exit"] != 0) continue;
        EXPECT_EQ(f["local"], "out/" + remote.substr(5));
    }

    const json removed = Document(Run({"rm", "--yes", "/BAD/*"}).out);
    std::set<std::string> tried;
    for (const auto& f : removed["files"]) tried.insert(f["remote"].get<std::string>());
    EXPECT_EQ(tried, paths);
}

}  // namespace
}  // namespace ncferry::testing
