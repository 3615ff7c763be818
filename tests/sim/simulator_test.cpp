// The simulator's one entry point, fed whole requests as the links deliver them. The serial
// replies are judged by the project's own transaction engine, bound to the simulator in
// process, so each fault is seen as the workstation sees it.
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "protocol/engine.h"
#include "sim/block_client.h"
#include "sim/exception_codes.h"
#include "sim/temp_dir.h"

namespace ncferry::sim {
namespace {

using testing::BlockClient;
using testing::Bytes;
using testing::CommandBody;
using testing::Pattern;

// Feeds hand-built UDP datagrams and serial frames to a simulator in process, then checks the
// reply bytes, the trace lines and the file tree left behind. The UDP layout set here explains the
// indexes used further down: byte 5 counts what follows it, 6 is the id, 7 the function, 8 and 9
// the body length, and the body starts at 10. For the serial faults a real engine does the
// judging, through a link that queues each reply and hands it back byte by byte. The order of
// requests within a test matters, because faults fire by request number and transfers span several
// requests.
Bytes Datagram(std::uint8_t id, std::uint8_t fn, const Bytes& body) {
    Bytes d{0,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(4 + body.size()),
            id,
            fn,
            static_cast<std::uint8_t>(body.size() >> 8),
            static_cast<std::uint8_t>(body.size())};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

// Allocates the full frame capacity first, since BuildFrame writes into the buffer, then cuts the
// string to the length it returns.
Bytes SerialFrame(std::uint8_t id, std::uint8_t fn, const Bytes& body) {
    std::string f(protocol::kRequestFrameCapacity, '\0');
    f.resize(protocol::BuildFrame(f.data(), id, fn, body.data(),
                                  static_cast<std::uint16_t>(body.size())));
    return Bytes(f.begin(), f.end());
}

// Copies the bytes out, so the result can be compared or kept after the reply itself is gone.
Bytes View(const WireReply& w) {
    return Bytes(w.View().begin(), w.View().end());
}

// The serial link in process: the engine's frames go to Handle(), the reply's bytes come
// back one per receive call. Like the real link it drops unread input before each send, so a
// delayed reply is one that never came in time.
class InProcessSerial {
  public:
    explicit InProcessSerial(Simulator& sim) : sim_(sim) {}

    // Both callbacks capture this object, so it has to outlive the engine's last exchange; the
    // test below declares the link before the engine for that reason.
    void Bind(protocol::TransactionEngine& engine) {
        engine.SetSendFrameFn([this](const char* frame) {
            line_.clear();
            // The frame arrives without a length, so its end is found at the line feed, which is
            // counted in.
            const std::size_t n = std::strchr(frame, '\n') - frame + 1;
            const WireReply& w = sim_.Handle(
                LinkKind::Serial, {reinterpret_cast<const std::uint8_t*>(frame), n}, TimePoint{});
            if (w.delayMs > 0) return;
            // A dropped reply has size 0 and adds nothing here. A duplicated one is queued twice,
            // and whatever the engine leaves unread is cleared at its next send.
            for (int c = 0; c < w.copies; ++c)
                line_.insert(line_.end(), w.View().begin(), w.View().end());
        });
        // Ignores the engine's own buffer and returns one byte per call; an empty queue reads as
        // kNoData, which is how a dropped or delayed reply looks to the engine.
        engine.SetReceiveFrameFn([this](char*, std::int32_t&) -> std::uint8_t {
            if (line_.empty()) return protocol::kNoData;
            const std::uint8_t b = line_.front();
            line_.pop_front();
            return b;
        });
    }

  private:
    Simulator& sim_;
    std::deque<std::uint8_t> line_;
};

// The callback captures this object's address, so a copied or moved instance would still write to
// the old one's trace. Create it in place, as the tests do.
struct TracedSimulator {
    explicit TracedSimulator(NcSettings settings)
        : sim(settings, {}, [this](std::string_view line) { trace.emplace_back(line); }) {}
    // Declared before the simulator so that it is built first and destroyed last, and the callback
    // has a live vector throughout the simulator's life.
    std::vector<std::string> trace;
    Simulator sim;
};

// Id 2 is not among the configured ids: it gets an empty reply, yet leaves a trace line marked
// silent.
TEST(Simulator, AnswersItsIdsOnlyAndTracesEveryRequest) {
    NcSettings settings;
    settings.ids = {1, 4};
    TracedSimulator t(settings);
    const Bytes search = CommandBody("%SearchId");
    EXPECT_GT(t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, search), TimePoint{}).size, 0);
    EXPECT_EQ(t.sim.Handle(LinkKind::Udp, Datagram(2, 0x24, search), TimePoint{}).size, 0);
    EXPECT_GT(t.sim.Handle(LinkKind::Serial, SerialFrame(4, 0x24, search), TimePoint{}).size, 0);
    EXPECT_EQ(t.trace, (std::vector<std::string>{
                           "udp id=1 fn=0x24 block=0 reply=ok faults=- text=%SearchId",
                           "udp id=2 fn=0x24 block=0 reply=silent faults=- text=%SearchId",
                           "serial id=4 fn=0x24 block=0 reply=ok faults=- text=%SearchId"}));
}

// Four shapes of request, one trace line each. A data block has no text, the control character
// 0x01 is printed as the four characters \x01, and a two-byte body gives no block number, so it is
// traced as "-" and refused with 0x03.
TEST(Simulator, TraceShowsHeaderNamesBlocksAndExceptions) {
    TracedSimulator t(NcSettings{});
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x25, testing::HeaderBody(1, 3, "\\PRG\\A.CNC")), {});
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x25, testing::BlockBody(1, Bytes{1, 2, 3})), {});
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%Nope\x01")), {});
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, Bytes{0, 0}), {});
    EXPECT_EQ(t.trace, (std::vector<std::string>{
                           "udp id=1 fn=0x25 block=0 reply=ok faults=- text=\\PRG\\A.CNC",
                           "udp id=1 fn=0x25 block=1 reply=ok faults=- text=",
                           "udp id=1 fn=0x24 block=0 reply=exception:0xE1 faults=- text=%Nope\\x01",
                           "udp id=1 fn=0x24 block=- reply=exception:0x03 faults=- text="}));
}

TEST(Simulator, UnreadableInputGetsSilenceAndNoTrace) {
    TracedSimulator t(NcSettings{});
    // In the last line the bytes 01 24 00 00 add up to 0x25, whose two's complement is 0xDB; the
    // frame carries DC, one too many.
    const std::vector<Bytes> lines{
        {},
        {0x3A},
        Bytes(5000, 0x3A),
        Bytes{':', '0', '1', '\r', '\n'},
        Bytes{':', '0', '1', '2', '4', '0', '0', '0', '0', 'D', 'C', '\r', '\n'},  // bad LRC
    };
    for (const auto& line : lines) EXPECT_EQ(t.sim.Handle(LinkKind::Serial, line, {}).size, 0);
    // Nothing at all, nine bytes where the header alone takes ten, and one byte more than the
    // largest request.
    const std::vector<Bytes> datagrams{{}, Bytes(9, 1), Bytes(kMaxRequestDatagram + 1, 1)};
    for (const auto& d : datagrams) EXPECT_EQ(t.sim.Handle(LinkKind::Udp, d, {}).size, 0);
    EXPECT_TRUE(t.trace.empty());
}

TEST(Simulator, ALengthFieldThatDisagreesIsRefusedAsInvalidData) {
    Simulator sim(NcSettings{});
    Bytes d = Datagram(1, 0x24, CommandBody("%SearchId"));
    // Only the low byte of the body length is raised; the count in byte 5 still fits. The refusal
    // is 3 bytes long by its own count: id, function 0x24 with the top bit set (0xA4), and the
    // code.
    d[9] = static_cast<std::uint8_t>(d[9] + 1);
    EXPECT_EQ(View(sim.Handle(LinkKind::Udp, d, {})), (Bytes{0, 0, 0, 0, 0, 3, 1, 0xA4, 0x03}));
}

// Byte 5 is 8: id, function, two length bytes and four data bytes. The length field counts the
// data alone, hence 4.
TEST(Simulator, UdpReplyHasTheHeaderThenTheFrameBytes) {
    Simulator sim(NcSettings{});
    EXPECT_EQ(View(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%SearchId")), {})),
              (Bytes{0, 0, 0, 0, 0, 8, 1, 0x24, 0, 4, 0, 0, 0, 0}));
}

TEST(Simulator, EachIdHasItsOwnFileTree) {
    testing::TempDir dir;
    NcSettings settings;
    settings.ids = {1, 2};
    settings.root = dir.Path();
    Simulator sim(settings);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "1"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "2"));
    // Makes a block client for one id on the shared simulator. The callback returns 0 or an
    // exception code, and on success replaces the request body in b with the reply's data.
    const auto client = [&](std::uint8_t id) {
        return BlockClient([&sim, id](std::uint8_t f, Bytes& b) {
            const WireReply& w = sim.Handle(LinkKind::Udp, Datagram(id, f, b), {});
            // The top bit of the function byte marks an exception, whose code follows directly,
            // where a normal reply has its length field.
            if (w.bytes[7] & 0x80) return w.bytes[8];
            b.assign(w.bytes.begin() + 10, w.bytes.begin() + w.size);
            // The type is spelled out because a lambda's return statements must all deduce the
            // same one; a plain 0 would be an int and not compile.
            return std::uint8_t{0};
        });
    };
    auto one = client(1);
    auto two = client(2);
    ASSERT_EQ(one.Write("\\A.CNC", Pattern(300)), 0);
    Bytes back;
    EXPECT_EQ(one.Read("\\A.CNC", back), 0);
    // The file written through id 1 must not be visible through id 2, although both trees lie
    // under one root.
    EXPECT_EQ(two.Read("\\A.CNC", back), exception::kCannotOpen);
    EXPECT_TRUE(std::filesystem::exists(dir / "1/A.CNC"));
}

TEST(Simulator, SettingsOutOfBoundsFailAtStart) {
    NcSettings settings;
    settings.state = Bytes(15, 0);
    EXPECT_THROW(Simulator{settings}, std::runtime_error);
    // Emptied so that the second throw can come only from the root folder.
    settings.state.clear();
    settings.root = "/nonexistent/ncferry";
    EXPECT_THROW(Simulator{settings}, std::runtime_error);
}

// Each fault as the workstation's engine sees it on the serial line, with no retry.
struct SerialFault {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    FaultKind kind;
    // What CommandExchange returns for the faulted request; 0 means the fault did not harm the
    // exchange.
    std::uint8_t expected;
    friend void PrintTo(const SerialFault& c, std::ostream* os) { *os << c.name; }
};

class SerialFaults : public ::testing::TestWithParam<SerialFault> {};

TEST_P(SerialFaults, GiveTheWorkstationTheirResult) {
    NcSettings settings;
    // The fields are the kind, the number of the request it strikes and a probability. With 1 and
    // 0 it strikes the first request only.
    settings.faults = {{GetParam().kind, 1, 0}};
    Simulator sim(settings);
    InProcessSerial link(sim);
    protocol::TransactionEngine engine;
    // No retries: a second try would meet no fault and succeed, hiding the result under test. The
    // short time-out keeps the Drop and Delay cases quick.
    engine.SetLinkSettings(1, 20, 0);
    link.Bind(engine);
    std::array<std::uint8_t, protocol::kMaxBodyLength> buffer{};
    const Bytes body = CommandBody("%DirList%%\\");
    std::copy(body.begin(), body.end(), buffer.begin());
    std::uint16_t length = static_cast<std::uint16_t>(body.size());
    EXPECT_EQ(engine.CommandExchange(1, length, buffer), GetParam().expected);

    // The fault was for that request only: the next one goes through.
    std::copy(body.begin(), body.end(), buffer.begin());
    // The exchange takes buffer and length by reference, so both are set afresh before the second
    // request.
    length = static_cast<std::uint16_t>(body.size());
    ASSERT_EQ(engine.CommandExchange(1, length, buffer), 0);
    EXPECT_EQ(length, 12);
}

// Drop and Delay share 0xFF because the link leaves the line empty for both. Duplicate, LowerHex
// and Garbage expect 0: the engine must accept a repeated reply, lower-case digits and stray bytes
// ahead of the frame.
INSTANTIATE_TEST_SUITE_P(Simulator, SerialFaults,
                         ::testing::Values(SerialFault{"Drop", FaultKind::Drop, 0xFF},
                                           SerialFault{"Delay", FaultKind::Delay, 0xFF},
                                           SerialFault{"Duplicate", FaultKind::Duplicate, 0},
                                           SerialFault{"Corrupt", FaultKind::Corrupt, 0xA3},
                                           SerialFault{"Lrc", FaultKind::Lrc, 0xA3},
                                           SerialFault{"WrongId", FaultKind::WrongId, 0xA1},
                                           SerialFault{"LowerHex", FaultKind::LowerHex, 0},
                                           SerialFault{"Garbage", FaultKind::Garbage, 0},
                                           SerialFault{"Exception", FaultKind::Exception,
                                                       exception::kBusy}),
                         [](const auto& info) { return std::string(info.param.name); });

// The faults' marks on the bytes themselves.
class WireFaults : public ::testing::Test {
  protected:
    // Each call builds a new simulator, so the request is number 1 and meets the fault. The reply
    // is returned by value because the simulator ends with the function.
    WireReply Reply(LinkKind link, FaultKind kind) {
        NcSettings settings;
        settings.faults = {{kind, 1, 0}};
        settings.faultDelayMs = 900;
        settings.seed = 3;
        Simulator sim(settings);
        const Bytes listing = CommandBody("%DirList%%\\");
        return sim.Handle(
            link,
            link == LinkKind::Udp ? Datagram(1, 0x24, listing) : SerialFrame(1, 0x24, listing), {});
    }
    // The same listing request without faults, as the baseline for the damaged replies.
    Bytes Clean(LinkKind link) {
        Simulator sim(NcSettings{});
        const Bytes listing = CommandBody("%DirList%%\\");
        return View(sim.Handle(
            link,
            link == LinkKind::Udp ? Datagram(1, 0x24, listing) : SerialFrame(1, 0x24, listing),
            {}));
    }
};

TEST_F(WireFaults, DropDelayAndDuplicateDecideWhenAndHowOften) {
    for (const LinkKind link : {LinkKind::Serial, LinkKind::Udp}) {
        EXPECT_EQ(Reply(link, FaultKind::Drop).size, 0);
        // Lateness and repetition are carried beside the bytes, in delayMs and copies, so the
        // bytes must equal the clean reply; acting on them is left to the caller.
        const WireReply late = Reply(link, FaultKind::Delay);
        EXPECT_EQ(late.delayMs, 900u);
        EXPECT_EQ(View(late), Clean(link));
        const WireReply twice = Reply(link, FaultKind::Duplicate);
        EXPECT_EQ(twice.copies, 2);
        EXPECT_EQ(View(twice), Clean(link));
    }
}

TEST_F(WireFaults, SerialLowerCaseAndGarbage) {
    const std::string clean = [&] {
        const Bytes b = Clean(LinkKind::Serial);
        return std::string(b.begin(), b.end());
    }();
    const Bytes lowerBytes = View(Reply(LinkKind::Serial, FaultKind::LowerHex));
    std::string lower(lowerBytes.begin(), lowerBytes.end());
    // Makes sure the reply holds a hex letter that was lowered; without one, the comparison after
    // upper-casing would prove nothing.
    EXPECT_NE(lower, clean);
    // The cast matters: toupper is undefined for negative values other than EOF, and a plain char
    // may be negative.
    for (char& c : lower) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower, clean);

    const Bytes garbage = View(Reply(LinkKind::Serial, FaultKind::Garbage));
    // The garbage is put in front of the frame, and the frame after it is untouched.
    EXPECT_EQ(Bytes(garbage.begin(), garbage.begin() + kGarbage.size()),
              Bytes(kGarbage.begin(), kGarbage.end()));
    EXPECT_EQ(std::string(garbage.begin() + kGarbage.size(), garbage.end()), clean);
}

TEST_F(WireFaults, UdpCorruptionBreaksTheLengthFieldAndLrcAddsAFalseCheck) {
    const Bytes clean = Clean(LinkKind::Udp);
    const Bytes corrupt = View(Reply(LinkKind::Udp, FaultKind::Corrupt));
    // Asserted, not expected, because the loop indexes both replies by the clean one's size.
    ASSERT_EQ(corrupt.size(), clean.size());
    int differing = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if (clean[i] != corrupt[i]) {
            ++differing;
            EXPECT_EQ(i, 9u);  // the length field's low byte, which the workstation checks
        }
    }
    EXPECT_EQ(differing, 1);

    const Bytes lrc = View(Reply(LinkKind::Udp, FaultKind::Lrc));
    ASSERT_EQ(lrc.size(), clean.size() + 1);
    // From the id on, all bytes but the added last one are unchanged, including the length field.
    // Only the count in byte 5 takes in the extra byte, so a 12-byte listing goes from 16 to 17.
    EXPECT_EQ(Bytes(lrc.begin() + 6, lrc.end() - 1), Bytes(clean.begin() + 6, clean.end()));
    EXPECT_EQ(lrc[5], clean[5] + 1);
    EXPECT_NE(lrc.back(), protocol::BinaryLrc(clean.data() + 6, clean.size() - 6));

    EXPECT_EQ(Reply(LinkKind::Udp, FaultKind::WrongId).bytes[6], 2);
    EXPECT_EQ(View(Reply(LinkKind::Udp, FaultKind::Exception)),
              (Bytes{0, 0, 0, 0, 0, 3, 1, 0xA4, 0x06}));
    // These two faults concern the serial text form, so a UDP reply passes through them unchanged.
    EXPECT_EQ(View(Reply(LinkKind::Udp, FaultKind::LowerHex)), clean);
    EXPECT_EQ(View(Reply(LinkKind::Udp, FaultKind::Garbage)), clean);
}

// The fault is set for request 2. The datagram to id 9 is met with silence but not counted, so the
// next one to id 1 is the second, and the one after that is answered again.
TEST(Simulator, RequestsToOtherIdsDoNotCountForFaults) {
    NcSettings settings;
    settings.faults = {{FaultKind::Drop, 2, 0}};
    Simulator sim(settings);
    const Bytes search = CommandBody("%SearchId");
    EXPECT_GT(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, search), {}).size, 0);
    EXPECT_EQ(sim.Handle(LinkKind::Udp, Datagram(9, 0x24, search), {}).size, 0);
    EXPECT_EQ(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, search), {}).size, 0);  // the second
    EXPECT_GT(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, search), {}).size, 0);
}

TEST(Simulator, ADroppedRequestIsCarriedOutAndAnExceptionOneIsNot) {
    NcSettings settings;
    // The exception strikes the second request, which shows that a dropped request still counts.
    settings.faults = {{FaultKind::Drop, 1, 0}, {FaultKind::Exception, 2, 0}};
    Simulator sim(settings);
    EXPECT_EQ(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%CreateDir%\\D1")), {}).size,
              0);
    EXPECT_EQ(
        sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%CreateDir%\\D2")), {}).bytes[8],
        exception::kBusy);
    NcPath d1, d2;
    ASSERT_TRUE(ParseDirPath("\\D1", d1));
    ASSERT_TRUE(ParseDirPath("\\D2", d2));
    std::vector<DirEntry> entries;
    // Listing serves as the probe for existence: D1 was created although its reply was lost, while
    // D2 was refused before anything was done.
    EXPECT_EQ(sim.Device(1)->Tree().List(d1, entries), TreeStatus::Ok);
    EXPECT_EQ(sim.Device(1)->Tree().List(d2, entries), TreeStatus::NotFound);
}

// Two clients at once interleave their blocks; the NC's trace shows where one broke into the
// other's transfer.
TEST(Simulator, AFirstRequestInTheMiddleOfATransferIsMarked) {
    TracedSimulator t(NcSettings{});
    const Bytes list = CommandBody("%DirList%%\\PRG\\");
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, list), {});               // a listing begins
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%SearchId")), {});  // breaks in
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, list), {});
    // Fetches the rest of the restarted listing. This ends the transfer, so the search that
    // follows interrupts nothing.
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, testing::BlockBody(1, {})), {});
    t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%SearchId")), {});  // after its end
    ASSERT_EQ(t.trace.size(), 5u);
    EXPECT_EQ(t.trace[0].find("interrupts="), std::string::npos);
    EXPECT_NE(t.trace[1].find(" interrupts=transfer text=%SearchId"), std::string::npos) << t.trace[1];
    EXPECT_EQ(t.trace[4].find("interrupts="), std::string::npos) << t.trace[4];
}

TEST(Simulator, FromItsSilentRequestOnItAnswersAndDoesNothing) {
    NcSettings settings;
    // Unlike a Drop fault, this lasts from request 2 onwards and also stops the work itself, so D2
    // is never created.
    settings.silentFrom = 2;
    TracedSimulator t(settings);
    EXPECT_GT(t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%CreateDir%\\D1")), {}).size,
              0);
    EXPECT_EQ(t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%CreateDir%\\D2")), {}).size,
              0);
    EXPECT_EQ(t.sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%SearchId")), {}).size, 0);
    NcPath d2;
    ASSERT_TRUE(ParseDirPath("\\D2", d2));
    std::vector<DirEntry> entries;
    EXPECT_EQ(t.sim.Device(1)->Tree().List(d2, entries), TreeStatus::NotFound);
    ASSERT_EQ(t.trace.size(), 3u);  // still traced, so a test sees what reached it
    EXPECT_NE(t.trace[2].find("reply=silent"), std::string::npos) << t.trace[2];
}

// Valid requests of every kind, then bytes flipped, cut off or added at random (seeded): the
// simulator answers or stays silent, never reads or writes out of bounds (the sanitizers
// watch), and every reply fits its link.
TEST(Simulator, MangledRequestsNeverBreakIt) {
    NcSettings settings;
    // Request number 0 with a probability: each fault may strike any request, at a chance of 0.1.
    settings.faults = {
        {FaultKind::Corrupt, 0, 0.1}, {FaultKind::Lrc, 0, 0.1}, {FaultKind::Garbage, 0, 0.1}};
    Simulator sim(settings);
    // Includes blocks that belong to the middle of a transfer and one with a huge block number, so
    // random order also produces blocks with no matching start.
    const std::vector<std::pair<std::uint8_t, Bytes>> seeds{
        {0x24, CommandBody("%DirList%%\\PRG\\")},
        {0x24, CommandBody("\\QRXROM.BIN")},
        {0x24, testing::BlockBody(1)},
        {0x24, CommandBody("%SystemInfoState")},
        {0x24, CommandBody("%DeleteFile%\\PRG\\O0001.NC")},
        {0x24, CommandBody("%CreateDir%\\PRG\\NEW")},
        {0x25, testing::HeaderBody(3, 600, "\\PRG\\W.CNC")},
        {0x25, testing::BlockBody(1, Pattern(246))},
        {0x25, testing::HeaderBody(2, 300, "%NetDNCRun")},
        {0x25, testing::BlockBody(0x0FFFFFFF, Pattern(12))},
    };
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(12345);
    for (int i = 0; i < 20000; ++i) {
        const auto& [fn, body] = seeds[random() % seeds.size()];
        const LinkKind link = random() % 2 ? LinkKind::Serial : LinkKind::Udp;
        Bytes request = link == LinkKind::Serial ? SerialFrame(1, fn, body) : Datagram(1, fn, body);
        switch (random() % 4) {
            case 0:
                request[random() % request.size()] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                // The new size is always below the old one and may be 0, which sends an empty
                // request.
                request.resize(random() % request.size());
                break;
            case 2:
                request.insert(request.begin() + static_cast<long>(random() % request.size()),
                               random() % 1100, static_cast<std::uint8_t>(random()));
                break;
            default:  // a body field mangled behind a valid frame
                // The index runs from 4 to 11, so a body needs at least 12 bytes; shorter ones are
                // sent as they are. The frame is rebuilt around the change, so its check and
                // length fit and the bad field gets past the framing.
                if (body.size() >= 12) {
                    Bytes mangled = body;
                    mangled[4 + random() % 8] = static_cast<std::uint8_t>(random());
                    request = link == LinkKind::Serial ? SerialFrame(1, fn, mangled)
                                                       : Datagram(1, fn, mangled);
                }
        }
        const WireReply& w = sim.Handle(link, request, TimePoint{});
        // The extra byte for UDP leaves room for the false check that the Lrc fault appends.
        ASSERT_LE(w.size, link == LinkKind::Serial ? kMaxWireReply : kMaxRequestDatagram + 1);
    }
    // Still itself afterwards.
    EXPECT_EQ(View(sim.Handle(LinkKind::Udp, Datagram(1, 0x24, CommandBody("%SearchId")), {})),
              (Bytes{0, 0, 0, 0, 0, 8, 1, 0x24, 0, 4, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace ncferry::sim
