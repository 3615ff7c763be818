// ncferry-sim: a simulated NC on UDP and a serial line, for tests, demos and rehearsals.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/line_assembler.h"
#include "sim/options.h"
#include "sim/server/host_start.h"
#include "sim/server/link_wait.h"
#include "sim/server/pending_sends.h"
#include "sim/server/serial_endpoint.h"
#include "sim/server/udp_endpoint.h"
#include "sim/simulator.h"

namespace ncferry::sim {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Runs one loop: wait, answer what came in, then send the delayed replies that are due. Requests
// from either link pass through simulator_.Handle and Dispatch to Send, where delayed replies end
// up too. The simulator and the endpoints are borrowed and must outlive the server; a null
// endpoint means that link is not in use.
class Server {
  public:
    Server(Simulator& simulator, UdpEndpoint* udp, SerialEndpoint* serial)
        : simulator_(simulator), udp_(udp), serial_(serial) {}

    // Serves until a stop request arrives (0), or until no link is left or waiting fails (1).
    int Run(LinkWait& wait) {
        std::string error;
        while (true) {
            LinkEvents events;
            if (!wait.Wait(udp_, serial_, pending_.WaitMs(Clock::now()), events, error)) {
                std::fprintf(stderr, "ncferry-sim: %s\n", error.c_str());
                return 1;
            }
            // A stop goes before the links: a request that woke the same wait stays unanswered,
            // and replies still in pending_ are not sent.
            if (events.stop) return 0;
            if (events.udp) ServeUdp();
            if (events.serial) {
                if (!ServeSerial(events.serialHungUp)) {
                    std::fprintf(stderr, "ncferry-sim: serial line %s is gone\n",
                                 serial_->Path().c_str());
                    // With the pointer cleared, later waits leave the line out and Send drops
                    // delayed serial replies, while UDP carries on.
                    serial_ = nullptr;
                    if (udp_ == nullptr) return 1;
                }
            }
            // A wait that merely timed out gets here too, which is how a delayed reply leaves
            // without new traffic.
            pending_.SendDue(Clock::now(),
                             [this](const PendingSend& p) { Send(p.link, p.to, p.reply); });
        }
    }

  private:
    void ServeUdp() {
        // One datagram a wake: a workstation sends its next request only after this reply, so
        // a second receive would find nothing nearly every time, a system call in each round
        // trip. A flood costs a wait per datagram instead, and never starves the other link.
        std::size_t size = 0;
        UdpPeer from;
        if (!udp_->Receive(datagram_, size, from)) return;
        if (size > datagram_.size()) return;  // larger than any request
        const auto now = Clock::now();
        const WireReply& reply = simulator_.Handle(LinkKind::Udp, {datagram_.data(), size}, now);
        Dispatch(LinkKind::Udp, from, reply, now);
    }

    bool ServeSerial(bool hungUp) {
        // Bytes left over at a hang-up are still served: a read of 40 returns true, and only a
        // read of 0 with the hang-up reported, or a failed read, ends the line.
        const long n = serial_->Read(chunk_);
        // A raw terminal reads 0 when it has nothing; only a hang-up makes that final.
        if (n < 0 || (n == 0 && hungUp)) return false;
        for (long i = 0; i < n; ++i) {
            // A read may end in the middle of a request or hold several. An unfinished line stays
            // in lines_ for the next read, and a completed one is handled before the next byte
            // goes in.
            if (!lines_.Push(chunk_[static_cast<std::size_t>(i)])) continue;
            const auto now = Clock::now();
            const WireReply& reply = simulator_.Handle(LinkKind::Serial, lines_.Line(), now);
            Dispatch(LinkKind::Serial, {}, reply, now);
        }
        return true;
    }

    void Dispatch(LinkKind link, const UdpPeer& to, const WireReply& reply, TimePoint now) {
        if (reply.size == 0) return;
        // With a delayMs of 200 the reply falls due 200 ms after `now`, and the loop goes on
        // meanwhile, so a later reply without a delay can overtake it.
        if (reply.delayMs > 0) {
            pending_.Add(now + std::chrono::milliseconds(reply.delayMs), link, to, reply);
            return;
        }
        Send(link, to, reply);
    }

    void Send(LinkKind link, const UdpPeer& to, const WireReply& reply) {
        // With copies at 2 the reply goes out twice in a row, at 0 not at all. The serial line may
        // have gone since a delayed reply was queued, hence the null check.
        for (int copy = 0; copy < reply.copies; ++copy) {
            if (link == LinkKind::Udp && udp_ != nullptr) udp_->Send(reply.View(), to);
            if (link == LinkKind::Serial && serial_ != nullptr) serial_->Write(reply.View());
        }
    }

    Simulator& simulator_;
    UdpEndpoint* udp_;
    SerialEndpoint* serial_;
    PendingSends pending_;
    LineAssembler lines_;
    // One byte more than the largest request, so that anything larger shows as too large.
    std::array<std::uint8_t, kMaxRequestDatagram + 1> datagram_{};
    std::array<std::uint8_t, 4096> chunk_{};
};

int Main(int argc, char** argv) {
    std::string error;
    if (!StartHost(error)) {
        std::fprintf(stderr, "ncferry-sim: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> argStrings = ProgramArguments(argc, argv);
    const std::vector<std::string_view> args(argStrings.begin(), argStrings.end());
    SimOptions options;
    // Bad arguments exit with 2, other failures with 1, so a calling script can tell them apart.
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "ncferry-sim: %s\nTry ncferry-sim --help\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    // Stop requests reach the serving loop only, so a stop never lands mid-reply.
    LinkWait wait;
    // Opened ahead of the files and links, so a Ctrl+C during the setup below is held until the
    // first wait, which then ends the run with 0.
    if (!wait.Open(error)) {
        std::fprintf(stderr, "ncferry-sim: %s\n", error.c_str());
        return 1;
    }

    // Declared before the simulator, as dncOut is: the sinks refer to these handles, and locals
    // are destroyed in reverse order, so the files outlive their user.
    File trace;
    if (!options.tracePath.empty()) {
        trace.reset(OpenFile(options.tracePath, "w"));
        if (!trace) {
            std::fprintf(stderr, "ncferry-sim: cannot write %s: %s\n", options.tracePath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    File dncOut;
    if (!options.dncOutPath.empty()) {
        // Appends, where the trace starts afresh, and in binary mode, so that line ends stay as
        // the stream sent them.
        dncOut.reset(OpenFile(options.dncOutPath, "ab"));
        if (!dncOut) {
            std::fprintf(stderr, "ncferry-sim: cannot append to %s: %s\n",
                         options.dncOutPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    Simulator::DncTextSink dncSink;
    if (dncOut) {
        dncSink = [&dncOut](std::uint8_t, std::span<const std::uint8_t> text) {
            std::fwrite(text.data(), 1, text.size(), dncOut.get());
            // Flushing at each call leaves nothing in the stdio buffer should the process be
            // killed.
            std::fflush(dncOut.get());
        };
    }
    Simulator::TraceSink traceSink;
    if (trace) {
        traceSink = [&trace](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), trace.get());
            std::fputc('\n', trace.get());
            std::fflush(trace.get());
        };
    }

    std::unique_ptr<Simulator> simulator;
    try {
        simulator = std::make_unique<Simulator>(options.nc, dncSink, traceSink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ncferry-sim: %s\n", e.what());
        return 1;
    }

    SerialEndpoint serial;
    const bool serialWanted = options.pty || !options.serialDevice.empty();
    if (serialWanted) {
        const bool opened = options.pty
                                ? serial.OpenPty(error)
                                : serial.OpenDevice(options.serialDevice, options.baud, error);
        if (!opened) {
            std::fprintf(stderr, "ncferry-sim: %s\n", error.c_str());
            return 1;
        }
        if (options.pty) std::printf("%s\n", serial.Path().c_str());
    }
    UdpEndpoint udp;
    if (options.udp) {
        if (!udp.Open(options.udpAddress, options.udpPort, error)) {
            std::fprintf(stderr, "ncferry-sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("udp %s\n", udp.BoundText().c_str());
    }
    std::printf("ready\n");
    // Into a pipe, stdout is normally block-buffered: without the flush, a program waiting for
    // "ready" or the pty's path would see nothing while the server runs.
    std::fflush(stdout);

    Server server(*simulator, options.udp ? &udp : nullptr, serialWanted ? &serial : nullptr);
    return server.Run(wait);
}

}  // namespace
}  // namespace ncferry::sim

int main(int argc, char** argv) {
    return ncferry::sim::Main(argc, argv);
}
