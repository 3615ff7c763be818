// Serial line benchmark: the real ncferry against the simulated NC through a cable model that
// carries each byte after its wire time at the set speed (10 bits a byte: start, 8 data,
// stop), one byte at a time on the line whichever way it goes. Prints, for get and put of a
// file and for a DNC run at each speed, the share of the time the line was busy between the
// first byte and the last: 1.0 would be a line never idle, so what is missing is the time
// the two ends take between a frame's last byte and the next frame's first. Beside it, where
// that time went: the line's idle time before each end's answer, per exchange, and how late
// the cable itself delivered bytes past their wire time (its own share of the idle time). The
// baseline of the same run: two bare ends on the same cable, a loop that sends a request and
// one that answers each at once with a block's reply, for what the cable and the terminals
// alone cost a turn on this machine now.
//   serial_wire_bench [KIB [SPEED...]]   (64 KiB; 9600 38400 115200)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using namespace ncferry::bench;
using Nanos = std::chrono::nanoseconds;

constexpr double kTarget = 0.98;

// The cable: a pseudo-terminal whose far end the tool opens, joined to the simulator's.
class Cable {
  public:
    Cable(const std::string& simTerminal, unsigned bitsPerSecond)
        : byteTime_(Nanos(10'000'000'000LL / bitsPerSecond)) {
        toolSide_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(toolSide_);
        ::unlockpt(toolSide_);
        toolPath_ = ::ptsname(toolSide_);
        // Held open, so the tool's side does not hang up between its opens.
        keep_ = ::open(toolPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        Raw(keep_);
        simSide_ = ::open(simTerminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        Raw(simSide_);
        thread_ = std::thread([this] { Carry(); });
    }
    ~Cable() {
        stop_ = true;
        thread_.join();
        ::close(simSide_);
        ::close(keep_);
        ::close(toolSide_);
    }
    const std::string& ToolPath() const { return toolPath_; }

    // The line's busy time and the span from the first byte to the last, since the last call;
    // the idle time before each end took its turn, and the cable's own lateness.
    struct Use {
        std::uint64_t bytes = 0;
        double busy = 0;
        double span = 0;
        double idleBefore[2] = {0, 0};  // seconds: before the tool's frames, the NC's
        std::uint64_t turns[2] = {0, 0};
        double late = 0;  // seconds past their wire time, summed over the bytes delivered
        std::uint64_t delivered = 0;
    };
    Use Take() {
        std::lock_guard lock(mutex_);
        Use u{bytes_, std::chrono::duration<double>(byteTime_ * bytes_).count(),
              bytes_ ? std::chrono::duration<double>(last_ - first_).count() : 0};
        for (int i = 0; i < 2; ++i) {
            u.idleBefore[i] = std::chrono::duration<double>(idle_[i]).count();
            u.turns[i] = turns_[i];
            idle_[i] = Nanos(0);
            turns_[i] = 0;
        }
        u.late = std::chrono::duration<double>(late_).count();
        u.delivered = delivered_;
        bytes_ = delivered_ = 0;
        late_ = Nanos(0);
        lastFrom_ = -1;
        return u;
    }

  private:
    struct InFlight {
        Clock::time_point due;
        int to;
        std::uint8_t byte;
    };

    static void Raw(int fd) {
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }

    // Bytes read from one end go onto the line behind those before them, whichever end sent
    // them; each reaches the other end when its last bit would.
    void Carry() {
        // The cable's sleeps end when the next byte is due, not up to 50 us later: its own
        // lateness would count against the ends.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
        std::deque<InFlight> line;
        Clock::time_point free = Clock::now();
        std::uint8_t buffer[4096];
        while (!stop_) {
            const auto now = Clock::now();
            while (!line.empty() && line.front().due <= now) {
                const InFlight f = line.front();
                if (::write(f.to, &f.byte, 1) != 1) break;  // the end is not reading: retry
                line.pop_front();
                const auto sent = Clock::now();
                std::lock_guard lock(mutex_);
                last_ = f.due;
                late_ += std::max(Nanos(0), sent - f.due);
                ++delivered_;
            }
            timespec wait{0, 2'000'000};
            if (!line.empty()) {
                const auto left = std::max(Nanos(0), line.front().due - Clock::now());
                wait = {0, std::min<long>(left.count(), 2'000'000)};
            }
            pollfd fds[2] = {{toolSide_, POLLIN, 0}, {simSide_, POLLIN, 0}};
            if (::ppoll(fds, 2, &wait, nullptr) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                const auto at = Clock::now();
                for (ssize_t k = 0; k < n; ++k) {
                    const auto start = std::max(free, at);
                    std::lock_guard lock(mutex_);
                    // An end that takes its turn after the other's last byte: the time the
                    // line stood idle in between is this end's turnaround (and the cable's).
                    if (bytes_ > 0 && lastFrom_ != i) {
                        idle_[i] += std::max(Nanos(0), start - free);
                        ++turns_[i];
                    }
                    lastFrom_ = i;
                    free = start + byteTime_;
                    line.push_back({free, i == 0 ? simSide_ : toolSide_, buffer[k]});
                    if (bytes_++ == 0) first_ = start;
                }
            }
        }
    }

    Nanos byteTime_;
    int toolSide_ = -1;
    int keep_ = -1;
    int simSide_ = -1;
    std::string toolPath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::uint64_t bytes_ = 0;
    Clock::time_point first_{}, last_{};
    Nanos idle_[2] = {Nanos(0), Nanos(0)};
    std::uint64_t turns_[2] = {0, 0};
    int lastFrom_ = -1;  // the end whose byte went onto the line last: 0 the tool, 1 the NC
    Nanos late_{0};
    std::uint64_t delivered_ = 0;
};

// Reads from a raw non-blocking terminal up to and including the next LF; false when none
// came within a second.
bool ReadLine(int fd) {
    char c = 0;
    while (c != '\n') {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
        if (::read(fd, &c, 1) < 0 && errno != EAGAIN) return false;
    }
    return true;
}

// The bare ends: `exchanges` requests of a block read's size, each answered at once with a
// data block's reply, through a cable like the tool's.
Cable::Use BareEnds(unsigned bitsPerSecond, int exchanges) {
    int nc = -1;
    int terminal = -1;
    char name[128] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&nc, &terminal, name, &raw, nullptr) != 0) return {};
    ::fcntl(nc, F_SETFL, O_NONBLOCK);
    Cable::Use use;
    {
        Cable cable(name, bitsPerSecond);
        const std::string request = ":0124000400000001D6\r\n";
        const std::string reply = ":" + std::string(2 * (4 + 4 + 246), '0') + "00\r\n";
        std::thread answer([&] {
            for (int i = 0; i < exchanges && ReadLine(nc); ++i) {
                [[maybe_unused]] auto n = ::write(nc, reply.data(), reply.size());
            }
        });
        const int tool = ::open(cable.ToolPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        for (int i = 0; i < exchanges; ++i) {
            [[maybe_unused]] auto n = ::write(tool, request.data(), request.size());
            if (!ReadLine(tool)) break;
        }
        answer.join();
        ::close(tool);
        use = cable.Take();
    }
    ::close(terminal);
    ::close(nc);
    return use;
}

std::string Program(std::size_t bytes) {
    std::string text = "%\nO0001\nG21 G90 G17\n";
    std::mt19937 random(7);
    while (text.size() < bytes) {
        text += "G1 X" + std::to_string(random() % 1000) + ".123 Y" + std::to_string(random() % 1000) +
                ".456 F800\n";
    }
    return text + "M30\n%\n";
}

}  // namespace

int main(int argc, char** argv) {
    // A line as soon as it is measured, also into a file: a run at 9600 takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t kib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    std::vector<unsigned> speeds;
    for (int i = 2; i < argc; ++i) speeds.push_back(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
    if (speeds.empty()) speeds = {9600, 38400, 115200};

    const fs::path dir = fs::path(NCFERRY_BINARY_DIR) / "bench-serial-wire";
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "PRG");
    const std::string program = Program(kib * 1024);
    std::ofstream(dir / "PART.NC", std::ios::binary) << program;
    std::ofstream(dir / "root" / "PRG" / "PART.NC", std::ios::binary) << program;
    const std::string tool = std::string(NCFERRY_BINARY_DIR) + "/src/cli/ncferry";
    ::setenv("NCFERRY_LOCK_DIR", (dir / "locks").c_str(), 1);
    ::setenv("NCFERRY_LOG", (dir / "transfers.jsonl").c_str(), 1);

    std::printf("serial line model: 10 bits a byte, one byte at a time on the line; %zu KiB\n", kib);
    bool met = true;
    for (const unsigned speed : speeds) {
        ncferry::testing::SimProcess sim(
            {"--pty", "--root", (dir / "root").string(), "--trace", ""});
        Cable cable(sim.PtyPath(), speed);
        const std::vector<std::string> link = {"--serial", cable.ToolPath(), "--baud", std::to_string(speed), std::getenv("WIRE_VERBOSE") ? "-v" : "-q"};
        const auto perTurn = [](double seconds, std::uint64_t turns) {
            return turns > 0 ? seconds * 1000 / static_cast<double>(turns) : 0.0;
        };
        const auto share = [](const Cable::Use& use) {
            return use.span > 0 ? use.busy / use.span : 0;
        };
        const auto idle = [&](const Cable::Use& use) {
            std::printf(
                "%16s idle before the NC's frames %.3f ms, the tool's %.3f ms (%llu turns); "
                "the cable %.3f ms late a byte\n",
                "", perTurn(use.idleBefore[1], use.turns[1]),
                perTurn(use.idleBefore[0], use.turns[0]),
                static_cast<unsigned long long>(use.turns[1]), perTurn(use.late, use.delivered));
        };
        const Cable::Use bare = BareEnds(speed, 50);
        std::printf("%6u baud bare ends, answering at once: busy %.3f of the time\n", speed,
                    share(bare));
        idle(bare);
        const auto run = [&](const char* what, std::vector<std::string> args) {
            args.insert(args.begin(), link.begin(), link.end());
            const Run r = RunProgram(tool, args);
            const Cable::Use use = cable.Take();
            std::printf(
                "%6u baud %-4s %7.1f s, %8llu bytes on the line: busy %.3f of the time (target >= "
                "%.2f)%s\n",
                speed, what, r.seconds, static_cast<unsigned long long>(use.bytes), share(use),
                kTarget, r.status == 0 ? "" : "  [the tool failed]");
            idle(use);
            met = met && r.status == 0 && share(use) >= kTarget;
        };
        fs::remove(dir / "got.NC");
        run("get", {"get", "/PRG/PART.NC", (dir / "got.NC").string()});
        run("put", {"put", (dir / "PART.NC").string(), "/PRG/SENT.NC"});
        run("dnc", {"dnc", (dir / "PART.NC").string()});
    }
    fs::remove_all(dir);
    std::printf("%s\n", met ? "all at or above the target" : "below the target somewhere");
    return 0;
}
