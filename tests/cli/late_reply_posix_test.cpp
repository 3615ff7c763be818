// Late replies against the real tool: each schedule once made a run exit 0 with a file that was
// not the NC's (a block or a header of the file before taken for this one's), or report a file
// sent that the NC never got. Now every file comes back byte-exact or the run fails naming it,
// and the transfer log never says "ok" for a file that is not exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "cli/test_files.h"

namespace ncferry::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct LateCase {
    const char* name;
    std::vector<std::string> faults;  // the simulator's fault options
    const char* udpDelay;             // --fault-delay past UDP's 100 ms wait
    const char* ptyDelay;             // ... past the serial line's 600 ms
    enum { GetTwo, GetPattern, PutTwo } run;
};

class LateReplies : public ::testing::TestWithParam<Via> {};

TEST_P(LateReplies, NeverPassForAnotherFilesReply) {
    const LateCase cases[] = {
        {"a late block of A taken for B's", {"--fault", "delay@3", "--fault", "drop@9"}, "150",
         "700", LateCase::GetTwo},
        {"the listing's late header taken for the first file's",
         {"--fault", "delay@1", "--fault", "drop@13"}, "150", "700", LateCase::GetPattern},
        {"B reported sent to a silent NC",
         {"--fault", "delay@5", "--silent-from", "11"}, "150", "700", LateCase::PutTwo},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const fs::path root = scratch / "nc";
        const fs::path out = scratch / "out";
        fs::create_directories(root);
        fs::create_directories(out);
        std::map<std::string, std::string> files;  // NC path -> content
        std::vector<std::string> args;
        if (c.run == LateCase::GetTwo || c.run == LateCase::PutTwo) {
            files["\\A.NC"] = Bytes(949, 1);
            files["\\B.NC"] = Bytes(949, 2);
        } else {
            fs::create_directories(root / "T");
            for (int i = 0; i < 123; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "F%03d.NC", i);
                files[std::string("\\T\\") + name] = Bytes(2460 + static_cast<std::size_t>(i), i);
            }
        }
        for (const auto& [path, content] : files) {
            std::string local = path.substr(1);
            for (auto& ch : local) ch = ch == '\\' ? '/' : ch;
            WriteFile((c.run == LateCase::PutTwo ? out : root) / local, content);
        }
        std::vector<std::string> simArgs = {"--root", root.string(), "--fault-delay",
                                            GetParam() == Via::Udp ? c.udpDelay : c.ptyDelay,
                                            GetParam() == Via::Udp ? "--udp" : "--pty"};
        if (GetParam() == Via::Udp) simArgs.push_back("127.0.0.1:0");
        simArgs.insert(simArgs.end(), c.faults.begin(), c.faults.end());
        SimProcess sim(simArgs);
        const std::string log = (scratch / "log.jsonl").string();
        args = LinkArgs(GetParam(), sim);
        args.insert(args.end(), {"--json", "-q", "--log", log});
        if (c.run == LateCase::GetTwo) {
            args.insert(args.end(), {"get", "/A.NC", "/B.NC", out.string() + "/"});
        } else if (c.run == LateCase::GetPattern) {
            args.insert(args.end(), {"get", "/T/F00*.NC", out.string() + "/"});
        } else {
            args.insert(args.end(), {"put", (out / "A.NC").string(), (out / "B.NC").string(), "/"});
        }
        const ToolRun r = RunTool(args, scratch.path().string());
        const json doc = json::parse(r.out, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << r.out << r.err;
        std::set<std::string> done;
        for (const auto& f : doc["files"]) {
            if (f.value("exit", -1) == 0) done.insert(f.value("remote", ""));
        }
        if (r.status == 0) {
            EXPECT_FALSE(done.empty());
        }
        int exact = 0;
        for (const auto& [path, content] : files) {
            if (c.run == LateCase::GetPattern && path.rfind("\\T\\F00", 0) != 0) continue;
            const bool reported = done.count(path) != 0;
            std::string name = path.substr(path.rfind('\\') + 1);
            const fs::path at = c.run == LateCase::PutTwo ? root / name : out / name;
            if (reported) {
                EXPECT_EQ(ReadFile(at), content) << path << " reported done\n" << r.out;
                ++exact;
            } else {
                EXPECT_NE(r.status, 0) << path << " missing from a run that exited 0";
            }
        }
        if (c.run == LateCase::PutTwo) {
            // B's blocks went into silence: B cannot have been reported sent.
            EXPECT_EQ(done.count("\\B.NC"), 0u) << r.out;
            EXPECT_NE(r.status, 0);
        } else {
            EXPECT_GT(exact, 0) << r.out << r.err;
        }
        // The log's "ok" records name only files that are exact.
        std::ifstream records(log);
        for (std::string line; std::getline(records, line);) {
            const json rec = json::parse(line, nullptr, false);
            if (!rec.is_object() || !rec.value("ok", false)) continue;
            std::string remote = rec.value("remote", "");
            for (auto& ch : remote) ch = ch == '/' ? '\\' : ch;
            EXPECT_TRUE(done.count(remote)) << "log says ok: " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LateReplies, ::testing::Values(Via::Udp, Via::Pty), ViaName);

}  // namespace
}  // namespace ncferry::testing

namespace ncferry::testing {
namespace {

// mkdir's first reply is lost (the NC made the directory), the NC refuses every repeat as
// "exists", and the reply to the last repeat comes too late: the command did what it was asked,
// and one listing says so.
TEST(LateReplyCommand, MkdirDoneDespiteRefusedRepeatsAndALateLastReply) {
    TempDir root;
    SimProcess sim({"--udp", "127.0.0.1:0", "--root", root.path().string(), "--fault", "drop@1",
                    "--fault", "delay@6", "--fault-delay", "150"});
    std::vector<std::string> args = LinkArgs(Via::Udp, sim);
    args.insert(args.end(), {"--retries", "5", "mkdir", "/NEWDIR"});
    const ToolRun r = RunTool(args, root.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(root / "NEWDIR"));
    EXPECT_EQ(CountLines(sim.TraceLines(), "text=%DirList%%\\"), 1);
}

}  // namespace
}  // namespace ncferry::testing
