// Runs the real ncferry binary as a child, with its own working directory, and collects its
// exit status, stdout and stderr.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ncferry::testing {

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

class RunningTool {
  public:
    // `stderrFd` >= 0 hands the child that descriptor as its stderr (a terminal, say).
    RunningTool(const std::vector<std::string>& args, const std::string& cwd = "",
                int stderrFd = -1);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void Signal(int signal);
    ToolRun Wait();

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd = "");

std::string ToolPath();

}  // namespace ncferry::testing
