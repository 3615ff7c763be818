// The fault soak: transfers of random sizes up to and down from the simulated NC while its
// fault switches damage replies, each classified as byte-exact, visibly failed, or silently
// corrupted. Shared by the short test and the long benchmark.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fileservice/file_service.h"
#include "fileservice/transfer.h"
#include "protocol/link.h"
#include "protocol/nc_lock.h"
#include "support/sim_process.h"

namespace ncferry::testing {

struct SoakConfig {
    bool serial = false;
    int transfers = 20;             // each one up, then one down
    std::size_t maxSize = 64 * 1024;
    std::uint64_t seed = 1;
    std::int32_t timeoutMs = 600;  // serial time-out; UDP runs in frame mode
    std::int32_t retries = 5;
    double probability = 0.05;     // of each fault kind
    int delayMs = 700;             // how late a delayed reply comes
    std::vector<std::string> kinds = {"drop", "delay", "duplicate", "corrupt", "lrc"};
    // Clients talking to the one NC at once, each from its own link and engine, each taking
    // the NC's lock for a transfer as every program of the project does.
    int clients = 1;
};

struct SoakCounts {
    int exact = 0;
    int visible = 0;
    int silent = 0;
};

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline bool StoredEquals(const std::string& path, const std::vector<std::uint8_t>& content) {
    bool exists = false;
    return ReadWholeFile(path, exists) == content && exists;
}

// One client's transfers against the NC `sim` serves from `root`; `tag` keeps its file names
// apart from another client's.
inline SoakCounts RunSoakClient(const SoakConfig& config, const SimProcess& sim,
                                const std::string& root, int tag, std::ostream* log) {
    protocol::SerialLink serial;
    protocol::UdpLink udp;
    protocol::Link link(serial, udp);
    protocol::TransactionEngine engine;
    engine.SetLinkSettings(1, config.serial ? config.timeoutMs : 0, config.retries);
    link.BindTo(engine);
    if (config.serial) {
        serial.Paths().Map(1, sim.PtyPath());
        serial.SerialSetup(1, protocol::kDefaultBaudIndex);
        link.SetMode(protocol::LinkMode::Com);
    } else {
        udp.SetPort(sim.UdpPort());
        udp.UdpSetup("127.0.0.1");
        link.SetMode(protocol::LinkMode::Net);
    }
    fileservice::FileService service(engine);
    const std::string lockKey = config.serial ? protocol::SerialLockKey(sim.PtyPath())
                                              : protocol::UdpLockKey("127.0.0.1", sim.UdpPort(), 1);

    std::mt19937_64 random(config.seed + static_cast<std::uint64_t>(tag) * 104729u);
    SoakCounts counts;
    auto count = [&](bool complete, bool equal, const char* what, std::size_t size) {
        if (complete && equal) {
            ++counts.exact;
        } else if (!complete) {
            ++counts.visible;
        } else {
            ++counts.silent;
            if (log) *log << "silent corruption: " << what << " of " << size << " bytes\n";
        }
    };
    for (int t = 0; t < config.transfers; ++t) {
        const std::size_t size = random() % (config.maxSize + 1);
        std::vector<std::uint8_t> content(size);
        for (auto& b : content) b = static_cast<std::uint8_t>(random());
        // Built piece by piece: one expression of + trips a false -Wrestrict of GCC 12.
        std::string name = "S";
        name += std::to_string(tag);
        name += '_';
        name += std::to_string(t % 100);
        name += ".DAT";
        const std::string onDisk = root + "/" + name;

        protocol::NcLock lock;
        if (config.clients > 1) lock.Acquire(lockKey, "soak", 600000);
        // The serial port is this client's while it holds the NC, as in the tool.
        if (config.serial && !serial.IsOpen()) serial.SerialOpen();

        // Up: what the NC stored is read from its folder directly. A late reply to the last
        // block may end the write while that block is still on its way: give the NC time to
        // take it before judging.
        const auto up = fileservice::WriteText(service, 1, "\\" + name, content);
        bool stored = false;
        const auto settle = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(2 * config.delayMs + 1000);
        do {
            stored = StoredEquals(onDisk, content);
            if (stored || !up.Complete()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < settle);
        // A write given up on may still complete at the NC a little later; let it, so it
        // cannot overwrite the file put there for the download.
        if (!up.Complete()) std::this_thread::sleep_for(std::chrono::milliseconds(config.delayMs + 300));
        count(up.Complete(), stored, "upload", size);

        // Down: a file put into the NC's folder directly, then read.
        std::reverse(content.begin(), content.end());
        std::ofstream(onDisk, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        std::vector<std::uint8_t> got;
        const auto down = fileservice::ReadRemoteFile(
            service, 1, "\\" + name,
            [&](std::int32_t block, std::span<const std::uint8_t> data, const auto&) {
                if (block != fileservice::kAbortBlockNumber) got.insert(got.end(), data.begin(), data.end());
                return true;
            });
        count(down.Complete(), got == content, "download", size);
        ::unlink(onDisk.c_str());
        if (config.serial && config.clients > 1) serial.SerialClose();
    }
    return counts;
}

inline SoakCounts RunFaultSoak(const SoakConfig& config, std::ostream* log = nullptr) {
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "ncferry-soak-XXXXXX").string();
    const std::string root = ::mkdtemp(dirTemplate.data());
    const std::string p = std::to_string(config.probability);
    std::vector<std::string> args = {"--root", root, "--seed", std::to_string(config.seed),
                                     "--fault-delay", std::to_string(config.delayMs)};
    for (const auto& kind : config.kinds) {
        args.push_back("--fault");
        args.push_back(kind + ":" + p);
    }
    if (config.serial) {
        args.push_back("--pty");
    } else {
        args.push_back("--udp");
        args.push_back("127.0.0.1:0");
    }
    SimProcess sim(args);

    std::vector<SoakCounts> each(static_cast<std::size_t>(std::max(config.clients, 1)));
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < each.size(); ++c) {
        threads.emplace_back([&, c] {
            each[c] = RunSoakClient(config, sim, root, static_cast<int>(c), log);
        });
    }
    SoakCounts counts;
    for (std::size_t c = 0; c < each.size(); ++c) {
        threads[c].join();
        counts.exact += each[c].exact;
        counts.visible += each[c].visible;
        counts.silent += each[c].silent;
    }
    ::rmdir(root.c_str());
    return counts;
}

}  // namespace ncferry::testing
