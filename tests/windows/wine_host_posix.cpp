// What the window's tests under Wine need of Linux, served on a loopback port: the Linux
// simulator, pseudo-terminals that Wine maps to COM ports (links in the prefix's dosdevices
// folder), and counts of a file's writes. One connection per thing; what a connection asked
// for is released when it closes, however the test program ended.
//   wine_host DOSDEVICES SIMULATOR    prints "port N", then serves until killed
// Requests and replies are lines (support/wine_host.h): a reply ends with "ok" or is one
// "error TEXT" line. A connection is served only after it names the token the host was given
// in NCFERRY_WINE_HOST_TOKEN: whoever else reaches a loopback port must not start programs or
// make links with the tests' rights.
#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/sim_process.h"
#include "support/write_counter.h"

namespace {

using namespace ncferry::testing;
namespace fs = std::filesystem;

fs::path gDosDevices;
std::string gSimulator;
std::string gToken;

// A COM port of Wine's mapped to a terminal while it lives: the first free name from COM20 on
// (the lower ones are the machine's and the tests' own).
class ComLink {
  public:
    explicit ComLink(const std::string& terminal) {
        for (int n = 20; n <= 255; ++n) {
            const fs::path link = gDosDevices / ("com" + std::to_string(n));
            if (::symlink(terminal.c_str(), link.c_str()) == 0) {
                link_ = link;
                name_ = "COM" + std::to_string(n);
                return;
            }
        }
        throw std::runtime_error("no free COM port name");
    }
    ~ComLink() { ::unlink(link_.c_str()); }
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;
    const std::string& Name() const { return name_; }

  private:
    fs::path link_;
    std::string name_;
};

class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { ::close(fd_); }

    void Serve() {
        std::string command;
        if (!ReadLine(command) || command != "token " + gToken) {
            WriteAll("error no token\n");
            return;
        }
        if (!WriteAll("ok\n")) return;
        while (ReadLine(command)) {
            std::vector<std::string> reply;
            try {
                reply = Handle(command);
                reply.push_back("ok");
            } catch (const std::exception& e) {
                std::string text = e.what();
                for (char& c : text) {
                    if (c == '\n') c = ' ';
                }
                reply = {"error " + text};
            }
            std::string out;
            for (const std::string& line : reply) out += line + '\n';
            if (!WriteAll(out)) return;
        }
    }

  private:
    std::vector<std::string> Handle(const std::string& command) {
        if (command == "sim") {
            std::string count;
            if (!ReadLine(count)) throw std::runtime_error("no argument count");
            std::vector<std::string> args(std::stoul(count));
            for (std::string& arg : args) {
                if (!ReadLine(arg)) throw std::runtime_error("arguments cut short");
            }
            com_.reset();
            sim_ = std::make_unique<SimProcess>(args, gSimulator);
            std::vector<std::string> reply{"pid " + std::to_string(sim_->Pid())};
            if (sim_->UdpPort() != 0) reply.push_back("udp 127.0.0.1:" + std::to_string(sim_->UdpPort()));
            if (!sim_->PtyPath().empty()) {
                com_.emplace(sim_->PtyPath());
                reply.push_back("com " + com_->Name());
            }
            return reply;
        }
        if (command.rfind("stop ", 0) == 0) {
            if (!sim_) throw std::runtime_error("no simulator runs");
            return {"status " + std::to_string(sim_->Stop(std::stoi(command.substr(5))))};
        }
        if (command == "pty") {
            com_.reset();
            pty_ = std::make_unique<PseudoTerminal>();
            com_.emplace(pty_->Path());
            return {"com " + com_->Name()};
        }
        if (command == "speed") {
            if (!pty_) throw std::runtime_error("no pseudo-terminal");
            return {"speed " + std::to_string(pty_->Speed())};
        }
        if (command == "drain") {
            if (!pty_) throw std::runtime_error("no pseudo-terminal");
            static const char kHex[] = "0123456789abcdef";
            std::string hex;
            for (const unsigned char c : pty_->Drain()) {
                hex += kHex[c >> 4];
                hex += kHex[c & 15];
            }
            return {"data " + hex};
        }
        if (command.rfind("watch ", 0) == 0) {
            writes_ = std::make_unique<WriteCounter>(command.substr(6));
            return {};
        }
        if (command.rfind("writes ", 0) == 0) {
            if (!writes_) throw std::runtime_error("no watch");
            return {"writes " + std::to_string(writes_->Writes(command.substr(7)))};
        }
        throw std::runtime_error("unknown request: " + command);
    }

    bool ReadLine(std::string& line) {
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    bool WriteAll(const std::string& out) {
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t n = ::send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_;
    std::string buffer_;
    // Released in this order as the connection ends: the COM name before its terminal.
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<WriteCounter> writes_;
    std::optional<ComLink> com_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wine_host DOSDEVICES SIMULATOR\n");
        return 2;
    }
    gDosDevices = argv[1];
    gSimulator = argv[2];
    const char* token = std::getenv("NCFERRY_WINE_HOST_TOKEN");
    if (token == nullptr || std::string(token).size() < 16) {
        std::fprintf(stderr, "wine_host: NCFERRY_WINE_HOST_TOKEN must hold a token of 16 or more characters\n");
        return 2;
    }
    gToken = token;
    // The simulators go with the host: they share its process group, which it ends on its way.
    ::setpgid(0, 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal, [](int) {
            std::signal(SIGTERM, SIG_IGN);
            ::kill(0, SIGTERM);
            ::_exit(0);
        });
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof self;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&self), &length) != 0) {
        std::perror("wine_host");
        return 1;
    }
    std::printf("port %u\n", ntohs(self.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::thread([fd] { Connection(fd).Serve(); }).detach();
    }
}
