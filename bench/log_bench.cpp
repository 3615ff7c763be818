// `ncferry log` over a large transfer log: writes a log of about 1 GiB into the build folder (a
// year of a busy shop's records, with some damaged lines among them), shows it as a table, as
// JSON and filtered, and prints each run's peak memory beside that of `ncferry --version` in the
// same run. Target: under 64 MiB for a 1 GiB log. The log is deleted afterwards.
//   log_bench [MIB]   (default 1024)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "translog/record.h"
#include "translog/utc_time.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry;
using bench::Clock;

constexpr double kTargetMiB = 64;

// The tool with stdout thrown away (what a pipe to less would take), stderr kept.
bench::Run Tool(const std::vector<std::string>& args) {
    return bench::RunProgram(std::string(NCFERRY_BINARY_DIR) + "/src/cli/ncferry", args, true);
}

// Records of three machines and a bare address, of every operation, some with long paths and
// texts; one line in 10,000 torn or junk. Returns the records written.
std::uint64_t WriteLog(const std::string& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    translog::Record r;
    r.user = "ann";
    r.host = "cell4";
    r.program = "ncferry";
    r.link = "net";
    r.port = 502;
    r.deviceId = 1;
    r.sha256 = std::string(64, 'a');
    r.counters = translog::LinkCounters{12, 0, 0, 0, 0, 0.4, 1.2};
    const char* machines[] = {"mill1", "mill2", "lathe", ""};
    const char* operations[] = {"put", "get", "dnc", "rm", "mkdir", "read", "send"};
    const std::int64_t start = translog::NowMs() - 365LL * 24 * 3600 * 1000;
    std::uint64_t written = 0;
    std::uint64_t records = 0;
    std::string line;
    for (std::uint64_t i = 0; written < bytes; ++i) {
        if (i % 10'000 == 9'999) {
            line = i % 20'000 == 19'999 ? "{\"start\":\"2026-" : "\xff\xfe junk";
        } else {
            r.startMs = start + static_cast<std::int64_t>(i) * 15'000;
            r.endMs = r.startMs + 2'500;
            r.machine = machines[i % 4];
            r.address = "192.168.1." + std::to_string(20 + i % 4);
            r.operation = operations[i % 7];
            r.remotePath =
                "\\PRG\\JOB" + std::to_string(i % 977) + "\\O" + std::to_string(i % 9999) + ".NC";
            r.localPath = "/home/ann/jobs/2026/week" + std::to_string(i % 52) + "/程序/O" +
                          std::to_string(i % 9999) + ".nc";
            r.bytes = 1000 + i % 500'000;
            r.ok = i % 13 != 0;
            r.resultText = r.ok ? "" : "0xff,Overtime Error 代码5f (no reply from the NC)";
            r.lineReached =
                r.operation == "dnc" ? std::optional<std::int64_t>(i % 40'000) : std::nullopt;
            line = translog::FormatRecord(r);
            ++records;
        }
        line += '\n';
        out << line;
        written += line.size();
    }
    return records;
}

void Report(const char* what, const bench::Run& run, const bench::Run& base, double mib) {
    std::printf("%-28s %6.2f s  %6.1f MiB/s  peak %6.1f MiB  %5.2fx the baseline  %s\n", what,
                run.seconds, mib / run.seconds, run.peakMiB, run.peakMiB / base.peakMiB,
                run.status != 0            ? "FAILED (status)"
                : run.peakMiB < kTargetMiB ? "under 64 MiB"
                                           : "OVER 64 MiB");
}

}  // namespace

int main(int argc, char** argv) {
    const double mib = argc > 1 ? std::atof(argv[1]) : 1024;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: log_bench [MIB]\n");
        return 2;
    }
    const std::string log = std::string(NCFERRY_BINARY_DIR) + "/log_bench.jsonl";
    const auto started = Clock::now();
    const std::uint64_t records = WriteLog(log, static_cast<std::uint64_t>(mib * 1024 * 1024));
    const double size = static_cast<double>(fs::file_size(log)) / (1024.0 * 1024.0);
    std::printf("log: %.1f MiB, %llu records, written in %.1f s\n", size,
                static_cast<unsigned long long>(records),
                std::chrono::duration<double>(Clock::now() - started).count());

    const bench::Run base = Tool({"--version"});
    std::printf("%-28s %6.2f s  peak %6.1f MiB (the baseline)\n", "ncferry --version", base.seconds,
                base.peakMiB);
    int failed = 0;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    for (const Case& c : {
             Case{"ncferry log", {"-q", "--log", log, "log"}},
             Case{"ncferry log --json", {"-q", "--log", log, "--json", "log"}},
             Case{"ncferry log --nc mill1", {"-q", "--log", log, "log", "--nc", "mill1"}},
             Case{"ncferry log --json --since",
                  {"-q", "--log", log, "--json", "log", "--since", "30d"}},
         }) {
        const bench::Run run = Tool(c.args);
        Report(c.name, run, base, size);
        failed += run.status != 0 || run.peakMiB >= kTargetMiB;
    }
    if (!std::getenv("LOG_BENCH_KEEP")) fs::remove(log);
    return failed == 0 ? 0 : 1;
}
