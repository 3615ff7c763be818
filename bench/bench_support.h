// What the benchmarks share on Linux: running one of the project's programs as a child with its
// time and peak memory, and the raw datagram ping-pong that the protocol's rates are set beside.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"

namespace ncferry::bench {

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// Runs `program` (a path) with `args` and waits for it; `dropStdout` sends its output to
// /dev/null (what a pipe to less would take), stderr kept.
inline Run RunProgram(const std::string& program, const std::vector<std::string>& args,
                      bool dropStdout = false) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (dropStdout) ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline int BoundSocket(sockaddr_in& self) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    self = {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    socklen_t len = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    return fd;
}

// Answers every datagram with one of `replySize` bytes.
inline double RawSeconds(std::size_t requestSize, std::size_t replySize, long roundTrips) {
    sockaddr_in peer{};
    const int peerFd = BoundSocket(peer);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::array<std::uint8_t, 2048> buf{};
        while (!stop) {
            pollfd p{peerFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (::recvfrom(peerFd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from),
                           &len) > 0) {
                ::sendto(peerFd, buf.data(), replySize, 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        }
    });
    sockaddr_in self{};
    const int fd = BoundSocket(self);
    std::array<std::uint8_t, 2048> buf{};
    const auto start = Clock::now();
    for (long i = 0; i < roundTrips; ++i) {
        ::sendto(fd, buf.data(), requestSize, 0, reinterpret_cast<const sockaddr*>(&peer),
                 sizeof peer);
        ::recv(fd, buf.data(), buf.size(), 0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    echo.join();
    ::close(fd);
    ::close(peerFd);
    return seconds;
}

// The command-line tool of this build.
inline Run RunTool(const std::vector<std::string>& args) {
    return RunProgram(std::string(NCFERRY_BINARY_DIR) + "/src/cli/ncferry", args);
}

}  // namespace ncferry::bench
