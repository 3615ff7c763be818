// Runs the simulated NC (ncferry-sim) as a child process for a test:
//
//   SimProcess sim({"--udp", "127.0.0.1:0", "--pty", "--root", dir});
//   udp.SetPort(sim.UdpPort());  serial.Paths().Map(1, sim.PtyPath());
//   ... exchanges ...
//   EXPECT_EQ(sim.TraceLines().size(), 3u);
//
// The constructor waits until the simulator is ready and throws std::runtime_error when it
// cannot start. Unless the arguments name a --trace file, one is added in a temporary folder;
// `--trace ""` runs it without one, as a benchmark's peer should.
// The destructor stops the simulator (SIGTERM, then SIGKILL) and reaps it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ncferry::testing {

class WineHost;

class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args, std::string program = DefaultProgram());
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The path of ncferry-sim in this build.
    static std::string DefaultProgram();

    std::uint16_t UdpPort() const { return udpPort_; }       // 0 when it serves no UDP
    const std::string& PtyPath() const { return ptyPath_; }  // empty without --pty
    const std::string& TracePath() const { return tracePath_; }
    pid_t Pid() const { return pid_; }

    // The trace lines written so far (one per request, written before its reply).
    std::vector<std::string> TraceLines() const;

    // Sends `signal` and waits for the end; returns the wait status (WIFEXITED, WEXITSTATUS).
    int Stop(int signal);

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::uint16_t udpPort_ = 0;
    std::string ptyPath_;
    std::string tracePath_;
    std::string tempDir_;
    std::shared_ptr<WineHost> host_;  // under Wine: the Linux host that runs the simulator
};

}  // namespace ncferry::testing
