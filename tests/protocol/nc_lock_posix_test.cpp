// The NC's lock between programs of one workstation: one holder at a time, whoever finds it
// taken learns who holds it, a waiter gets it once it is let go.
#include "protocol/nc_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace ncferry::protocol {
namespace {

namespace fs = std::filesystem;

TEST(NcLock, OneHolderAndTheOthersLearnWho) {
    NcLock first;
    ASSERT_TRUE(first.Acquire("udp-127.0.0.1-502-id1", "ncferry dnc PART.NC", 0)) << first.Refusal();
    NcLock second;
    EXPECT_FALSE(second.Acquire("udp-127.0.0.1-502-id1", "ncferry ls", 0));
    EXPECT_TRUE(second.Busy());
    EXPECT_EQ(second.Refusal(), "NC busy: held by process " + std::to_string(::getpid()) +
                                    " (ncferry dnc PART.NC)");
    // Another NC, or the same address with another device ID, is free.
    NcLock other;
    EXPECT_TRUE(other.Acquire("udp-127.0.0.1-502-id2", "ncferry ls", 0));

    first.Release();
    EXPECT_TRUE(second.Acquire("udp-127.0.0.1-502-id1", "ncferry ls", 0));
}

TEST(NcLock, AWaiterGetsItWhenItIsLetGo) {
    NcLock holder;
    ASSERT_TRUE(holder.Acquire("serial-/dev/ttyX", "ncferry get A", 0));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.Release();
    });
    NcLock waiter;
    EXPECT_TRUE(waiter.Acquire("serial-/dev/ttyX", "ncferry put B", 10000)) << waiter.Refusal();
    release.join();

    // A wait that is given up ends at once.
    NcLock third;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(third.Acquire("serial-/dev/ttyX", "ncferry ls", 60000, [] { return true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A serial port is the same NC by whichever name it is reached (/dev/serial/by-id/...).
TEST(NcLock, SerialKeysFollowLinks) {
    const fs::path dir = fs::temp_directory_path() / ("ncferry-lock-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "ttyUSB0").put('x');
    fs::create_symlink(dir / "ttyUSB0", dir / "by-id");
    EXPECT_EQ(SerialLockKey((dir / "by-id").string()), SerialLockKey((dir / "ttyUSB0").string()));
    NcLock a;
    NcLock b;
    ASSERT_TRUE(a.Acquire(SerialLockKey((dir / "by-id").string()), "a", 0));
    EXPECT_FALSE(b.Acquire(SerialLockKey((dir / "ttyUSB0").string()), "b", 0));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

// In the shared lock folder, a file with a second name (a hard link planted to another file)
// is locked but never written: its content stays.
TEST(NcLock, APlantedFileIsNotWritten) {
    const std::string key = "udp-10.0.0.9-502-id7";
    NcLock probe;
    ASSERT_TRUE(probe.Acquire(key, "probe", 0));
    probe.Release();
    const fs::path folder = LockFolder();
    fs::path lockFile;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().find("10.0.0.9") != std::string::npos) lockFile = e.path();
    }
    ASSERT_FALSE(lockFile.empty());
    fs::remove(lockFile);
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_hard_link(victim, lockFile);

    NcLock lock;
    EXPECT_TRUE(lock.Acquire(key, "ncferry get A", 0));
    lock.Release();
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "precious");
    fs::remove(lockFile);
    fs::remove(victim);
}

}  // namespace
}  // namespace ncferry::protocol
