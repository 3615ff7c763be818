/*
 * Runs a simulator program as a child process for a test. The constructor spawns it with its
 * standard output on a pipe and reads lines until "ready", taking the UDP port and the
 * pseudo-terminal path from the lines before it. The child's trace goes to the file named by the
 * caller's --trace, or to one in a fresh temporary folder, and TraceLines reads it back. Stop
 * signals and reaps the child, then sets pid_ to -1, so the destructor may call it again after a
 * test has done so.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace ncferry::testing {

namespace {

// One budget for the whole start: every line up to "ready" shares the deadline made from it.
constexpr int kStartTimeoutMs = 20000;
constexpr auto kStopGrace = std::chrono::seconds(5);

// Reads one line from `fd`, waiting at most until `deadline`; false on end or time-out.
bool ReadLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line) {
    line.clear();
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The cast drops fractions, so less than one millisecond left already counts as time-out.
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, where the deadline is checked
        // afresh.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char c = 0;
        // Reading one byte at a time leaves whatever follows the newline in the pipe for the next
        // call.
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

// Waits for the child until `deadline`; true with `status` when it has ended.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
    while (true) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // An error from waitpid also ends the wait, since there is no child left to wait for;
        // `status` then keeps the caller's value.
        if (r == pid || r < 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::string SimProcess::DefaultProgram() {
#ifdef NCFERRY_NCFERRY_SIM_PATH
    return NCFERRY_NCFERRY_SIM_PATH;
#else
    return std::string(NCFERRY_BINARY_DIR) + "/src/sim/ncferry-sim";
#endif
}

SimProcess::SimProcess(std::vector<std::string> args, std::string program) {
    const auto traceArg = std::find(args.begin(), args.end(), "--trace");
    if (traceArg != args.end() && traceArg + 1 != args.end()) {
        tracePath_ = *(traceArg + 1);
    } else {
        std::string dir = (std::filesystem::temp_directory_path() / "ncferry-sim-XXXXXX").string();
        // mkdtemp replaces the X's inside `dir`, so the name is copied only afterwards.
        if (::mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        tempDir_ = dir;
        tracePath_ = tempDir_ + "/trace.txt";
        args.push_back("--trace");
        args.push_back(tracePath_);
    }

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; only the copy that dup2 puts on its
    // standard output survives, as dup2 clears the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    // The pointers refer into `program` and `args`, so neither may change before the spawn.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The write end is closed next because ReadLine would not see the end of the pipe after the
    // child's death while this process still held it.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        ::close(stdout_);
        // No child ran to write a trace, so the folder is empty and rmdir is enough.
        if (!tempDir_.empty()) ::rmdir(tempDir_.c_str());
        throw std::runtime_error("cannot start " + program);
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string line;
    while (true) {
        if (!ReadLine(stdout_, deadline, line)) {
            // No destructor runs after a throw from here: release everything now.
            const int status = Stop(SIGKILL);
            ::close(stdout_);
            if (!tempDir_.empty()) {
                std::remove(tracePath_.c_str());
                ::rmdir(tempDir_.c_str());
            }
            throw std::runtime_error("ncferry-sim did not become ready (wait status " +
                                     std::to_string(status) + ")");
        }
        if (line == "ready") break;
        if (line.rfind("udp ", 0) == 0) {
            udpPort_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
        } else if (line.rfind("/dev/", 0) == 0) {
            ptyPath_ = line;
        }
    }
}

SimProcess::~SimProcess() {
    // The child has to be gone before its trace is removed, or it could still be writing there.
    Stop(SIGTERM);
    if (stdout_ >= 0) ::close(stdout_);
    if (!tempDir_.empty()) {
        std::remove(tracePath_.c_str());
        ::rmdir(tempDir_.c_str());
    }
}

int SimProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::kill(pid_, signal);
    if (!WaitUntil(pid_, std::chrono::steady_clock::now() + kStopGrace, status)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    // This is the raw wait status, to be taken apart with WIFEXITED and its relatives, not an exit
    // code.
    return status;
}

std::vector<std::string> SimProcess::TraceLines() const {
    std::vector<std::string> lines;
    std::ifstream in(tracePath_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace ncferry::testing
