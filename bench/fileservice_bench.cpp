// File service benchmark: get and put of an 8 MiB file with the real ncferry against the
// simulated NC over loopback UDP, beside a raw datagram ping-pong of the same sizes and count.
// Prints the data rates of the median round, its ratio to the raw rate and the tool's peak
// memory, beside their targets.
//   fileservice_bench [MIB]   (default 8)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fileservice/blocks.h"
#include "bench_support.h"
#include "support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;

// Datagram sizes on the wire: six-byte header, ID, function, two length bytes, then the body.
constexpr std::size_t kFrameOverhead = 6 + 4;
constexpr std::size_t kBlockRequest = kFrameOverhead + 4;  // a block number
constexpr std::size_t kBlockReply = kFrameOverhead + 4 + ncferry::fileservice::kBlockDataSize;
constexpr int kRounds = 5;
// Targets: each transfer at 0.9 of the raw rate or better, the tool's peak memory no more than
// 20 MiB beyond the file's size.
constexpr double kRateTarget = 0.90;
constexpr double kMemoryBeyondFile = 20;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One round: the tool's run and the raw ping-pong taken right before it.
struct Round {
    Run tool;
    double rawSeconds = 0;
    double Ratio() const { return rawSeconds / tool.seconds; }
};

// False when a target was missed.
bool Report(const char* what, std::vector<Round> rounds, std::size_t bytes) {
    const double mib = bytes / (1024.0 * 1024.0);
    double peak = 0;
    for (const Round& r : rounds) peak = std::max(peak, r.tool.peakMiB);
    std::sort(rounds.begin(), rounds.end(),
              [](const Round& a, const Round& b) { return a.Ratio() < b.Ratio(); });
    const Round& median = rounds[rounds.size() / 2];
    const bool fast = median.Ratio() >= kRateTarget;
    const bool lean = peak < kMemoryBeyondFile + mib;
    std::printf(
        "%s: %.2f MiB/s (%.2f s); raw ping-pong %.2f MiB/s; ratio %.2f (rounds %.2f-%.2f;"
        " target >= %.2f: %s)\n",
        what, mib / median.tool.seconds, median.tool.seconds, mib / median.rawSeconds,
        median.Ratio(), rounds.front().Ratio(), rounds.back().Ratio(), kRateTarget, Verdict(fast));
    std::printf(
        "%s: peak memory of ncferry %.1f MiB, the file streamed not held (target < %.0f MiB: "
        "%.0f beyond the file's size: %s)\n",
        what, peak, kMemoryBeyondFile + mib, kMemoryBeyondFile, Verdict(lean));
    return fast && lean;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 8;
    const std::size_t size = mib * 1024 * 1024;
    const long blocks = static_cast<long>((size + 245) / 246);

    char rootTmpl[] = "/tmp/ncferry-bench-XXXXXX";
    char localTmpl[] = "/tmp/ncferry-bench-XXXXXX";
    const fs::path root = ::mkdtemp(rootTmpl);
    const fs::path local = ::mkdtemp(localTmpl);
    std::string content(size, '\0');
    std::mt19937 random(1);
    for (auto& c : content) c = static_cast<char>(random());
    std::ofstream(local / "BENCH.BIN", std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(size));

    int failures = 0;
    const std::string loadBefore = LoadAverage();
    {
        // No trace: the simulated NC should cost what an NC costs, not a log line per block.
        ncferry::testing::SimProcess sim(
            {"--udp", "127.0.0.1:0", "--root", root.string(), "--trace", ""});
        const std::vector<std::string> link = {"--net", "127.0.0.1", "--port",
                                               std::to_string(sim.UdpPort())};
        auto args = [&](std::vector<std::string> more) {
            auto all = link;
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        // The machine is shared and its load changes from second to second: each round takes
        // the raw rate right before the tool's, and the figure is the median round's ratio.
        std::vector<Round> puts;
        std::vector<Round> gets;
        bool putExact = true;
        bool getExact = true;
        for (int round = 0; round < kRounds; ++round) {
            const double rawPut = RawSeconds(kBlockReply, kBlockRequest, blocks);
            const Run p = RunTool(args({"put", (local / "BENCH.BIN").string(), "/BENCH.BIN"}));
            putExact = putExact && p.status == 0 && ReadFile(root / "BENCH.BIN") == content;
            puts.push_back({p, rawPut});
            const double rawGet = RawSeconds(kBlockRequest, kBlockReply, blocks);
            const Run g = RunTool(args({"get", "/BENCH.BIN", (local / "BACK.BIN").string()}));
            getExact = getExact && g.status == 0 && ReadFile(local / "BACK.BIN") == content;
            gets.push_back({g, rawGet});
        }
        failures = !putExact + !getExact;

        std::printf("%zu MiB in %ld blocks of 246 bytes over loopback UDP, median of %d rounds\n",
                    mib, blocks, kRounds);
        std::printf("load average before %s, after %s\n", loadBefore.c_str(),
                    LoadAverage().c_str());
        const bool putMet = Report("put", puts, size);
        const bool getMet = Report("get", gets, size);
        std::printf("targets: %s\n", Verdict(putMet && getMet));
        std::printf("byte-exact: put %s, get %s\n", putExact ? "yes" : "NO",
                    getExact ? "yes" : "NO");
    }
    fs::remove_all(root);
    fs::remove_all(local);
    return failures == 0 ? 0 : 1;
}
