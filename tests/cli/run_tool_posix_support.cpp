/*
 * Starts the tool as a child with its stdout and stderr on two pipes, gathers both until they end,
 * then reaps it for the status. The constructor forks and Wait drains and reaps; a pid_ above 0
 * marks a child still to be reaped. Signal belongs before Wait, which clears pid_. The destructor
 * kills and reaps a child nobody waited for.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "cli/run_tool.h"

namespace ncferry::testing {

std::string ToolPath() {
#ifdef NCFERRY_NCFERRY_PATH
    return NCFERRY_NCFERRY_PATH;
#else
    return std::string(NCFERRY_BINARY_DIR) + "/src/cli/ncferry";
#endif
}

RunningTool::RunningTool(const std::vector<std::string>& args, const std::string& cwd,
                         int stderrFd) {
    int out[2];
    int err[2];
    // Copies made by dup2 lose close-on-exec, so the tool inherits these pipes only as its
    // standard streams.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string program = ToolPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(stderrFd >= 0 ? stderrFd : err[1], STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Only the read ends stay here: a write end still open in this process would keep Wait from
    // ever seeing end of file.
    out_ = out[0];
    err_ = err[0];
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

void RunningTool::Signal(int signal) {
    ::kill(pid_, signal);
}

ToolRun RunningTool::Wait() {
    ToolRun run;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    // Both pipes are served together, since a child blocked on a full stderr pipe would never
    // finish its stdout.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // poll skips a negative descriptor; out_ and err_ still hold the real ones for the
                // destructor.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by SIGKILL, 9, gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd) {
    RunningTool tool(args, cwd);
    return tool.Wait();
}

}  // namespace ncferry::testing
