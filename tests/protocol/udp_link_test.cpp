#include "protocol/udp_link.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "protocol/engine.h"
#include "protocol/link.h"
#include "support/udp_peer.h"
#include "support/wine.h"

namespace ncferry::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ncferry::testing::UdpPeer;

struct UdpFixture : ::testing::Test {
    UdpPeer nc;
    SerialLink serial;
    UdpLink udp;
    Link link{serial, udp};
    TransactionEngine engine;
    std::vector<std::string> log;
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 0;

    void SetUp() override {
        udp.SetPort(nc.Port());
        udp.SetLog([this](std::string_view line) { log.emplace_back(line); });
        udp.UdpSetup("127.0.0.1");
        engine.SetLinkSettings(1, 0, 0);
        link.BindTo(engine);
        link.SetMode(LinkMode::Net);
    }
    // Sends a request to `nc` so that it knows where to answer.
    void Prime() {
        udp.Send(":01240000DB\r\n");
        nc.Receive();
    }
    std::string Frame() {
        char frame[kReplyFrameCapacity];
        std::int32_t n = 0;
        if (udp.Receive(frame, n) != 0) return "NoData";
        return std::string(frame, static_cast<std::size_t>(n));
    }
};

TEST_F(UdpFixture, RequestDatagramOfTheWorkedExample) {
    udp.Send(":0124000400000000D7\r\n");
    EXPECT_EQ(nc.Receive(), (Bytes{0, 0, 0, 0, 0, 8, 1, 0x24, 0, 4, 0, 0, 0, 0}));
}

// The walk over the frame's pairs stops at a CR two places, or an LF three places, after its
// cursor, or at a NUL under it: a stray line end inside a frame shapes the datagram.
TEST_F(UdpFixture, RequestDatagramsFollowTheWalkOverThePairs) {
    struct {
        const char* name;
        std::string frame;
        Bytes content;  // what follows the six-byte header
    } const cases[] = {
        {"lower case", ":01240000db\r\n", {1, 0x24, 0, 0}},
        {"ends at a NUL", std::string(":0124\0\0\0\0", 9), {1, 0x24}},
        {"only an LRC", ":0124\r\n", {1}},
        {"LF early", ":01\n240000DB\r\n", {1, 0xA2, 0x40, 0, 0x0D, 0xBD, 0xA0}},
        {"LF three places on", ":012400040000\n000D7\r\n", {1, 0x24, 0, 4, 0, 0, 0xA0, 0}},
        {"CR two places on",
         ":0124000400000\r0D7\r\n",
         {1, 0x24, 0, 4, 0, 0, 0x0D, 0x0D, 0x7D, 0xA0}},
        {"LF past the data", ":01240004000000\n0D7\r\n", {1, 0x24, 0, 4, 0, 0, 0, 0xA0}},
        {"long frame", ":012500FC" + std::string(2 * 252, 'A') + "00\r\n",
         [] {
             Bytes b{1, 0x25, 0, 0xFC};
             b.resize(4 + 252, 0xAA);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        // The walk looks up to three characters past where it stops.
        std::array<char, kRequestFrameCapacity> frame{};
        c.frame.copy(frame.data(), c.frame.size());
        udp.Send(frame.data());
        Bytes expected{0,
                       0,
                       0,
                       0,
                       static_cast<std::uint8_t>(c.content.size() >> 8),
                       static_cast<std::uint8_t>(c.content.size())};
        expected.insert(expected.end(), c.content.begin(), c.content.end());
        EXPECT_EQ(nc.Receive(), expected) << c.name;
    }
}

// The engine hands the link a request's bytes in place of its frame: the datagram is the one
// the frame would have made, to the byte.
TEST_F(UdpFixture, RequestBytesMakeTheFramesDatagram) {
    struct {
        std::uint8_t id;
        std::uint8_t function;
        std::size_t size;
    } const cases[] = {{1, 0x24, 0}, {1, 0x24, 4}, {7, 0x25, 1}, {1, 0x25, 250}, {100, 0x24, 1024}};
    for (const auto& c : cases) {
        Bytes body(c.size);
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<std::uint8_t>(i * 7 + c.id);
        std::array<char, kRequestFrameCapacity> frame{};
        BuildFrame(frame.data(), c.id, c.function, body.data(),
                   static_cast<std::uint16_t>(body.size()));
        udp.Send(frame.data());
        const Bytes fromFrame = nc.Receive();
        udp.SendBytes(c.id, c.function, body);
        EXPECT_EQ(nc.Receive(), fromFrame) << c.size << " bytes";
        EXPECT_EQ(fromFrame.size(), 10 + c.size);
    }
}

TEST_F(UdpFixture, ReplyDatagramsBecomeFrames) {
    struct {
        const char* name;
        Bytes datagram;
        std::string frame;
    } const cases[] = {
        {"empty normal reply", {0, 0, 0, 0, 0, 4, 1, 0x24, 0, 0}, ":01240000DB\r\n"},
        {"header ignored", {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 1, 0x24, 0, 0}, ":01240000DB\r\n"},
        {"header only", {0, 0, 0, 0, 0, 0}, ":00\r\n"},
        {"too short for a header", {1, 2, 3}, ":00\r\n"},
        {"largest that fits", Bytes(1027, 0x11), ":" + std::string(2042, '1') + "33\r\n"},
        {"too long for the reply buffer", Bytes(1028, 0), "NoData"},
        {"2048 bytes", Bytes(2048, 0), "NoData"},
    };
    Prime();
    for (const auto& c : cases) {
        nc.Reply(c.datagram);
        EXPECT_EQ(Frame(), c.frame) << c.name;
    }
}

TEST_F(UdpFixture, ForeignSenderIsDroppedAndTheTargetStays) {
    if (ncferry::testing::RunsUnderWine())
        GTEST_SKIP() << "Wine gives a socket bound to 127.0.0.2 the source address 127.0.0.1";
    UdpPeer stranger("127.0.0.2");
    Prime();
    stranger.SendTo(nc.last, {0, 0, 0, 0, 0, 4, 1, 0x24, 0, 0});
    EXPECT_EQ(Frame(), "NoData");
    udp.Send(":01240000DB\r\n");
    EXPECT_EQ(nc.Receive().size(), 10u);
}

TEST_F(UdpFixture, ExchangeOverLoopback) {
    std::thread peer([&] {
        const Bytes request = nc.Receive();
        if (request.size() == 14) nc.Reply({0, 0, 0, 0, 0, 6, 1, 0x24, 0, 2, 0xCA, 0xFE});
    });
    length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kOk);
    peer.join();
    ASSERT_EQ(length, 2);
    EXPECT_EQ(body[1], 0xFE);
}

TEST_F(UdpFixture, LateReplyIsNeverTakenByTheNextExchange) {
    std::thread peer([&] {
        nc.Receive();
        // Answers after the attempt has given up (100 ms receive time-out).
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        nc.Reply({0, 0, 0, 0, 0, 5, 1, 0x24, 0, 1, 0x0B});
        const Bytes second = nc.Receive();
        if (!second.empty()) nc.Reply({0, 0, 0, 0, 0, 5, 1, 0x24, 0, 1, 0x0A});
    });
    length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kNoReply);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the late reply is queued now
    length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kOk);
    peer.join();
    EXPECT_EQ(body[0], 0x0A);
}

TEST_F(UdpFixture, RefusedSendIsLogged) {
    udp.UdpSetTarget("not an address");
    udp.Send(":01240000DB\r\n");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "网络数据发送错误:-1");
    EXPECT_TRUE(nc.Receive(50).empty());
}

TEST_F(UdpFixture, SilentNcCostsRetriesPlusOneReceiveWaits) {
    engine.SetLinkSettings(1, 0, 2);
    length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kNoReply);
    int requests = 0;
    while (!nc.Receive(10).empty()) ++requests;
    EXPECT_EQ(requests, 3);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ncferry::testing::UdpPeer;

// An engine on a real UDP link to a peer that plays the NC.
struct UdpNc {
    UdpPeer nc;
    SerialLink serial;
    UdpLink udp;
    Link link{serial, udp};
    TransactionEngine engine;

    explicit UdpNc(std::int32_t retries) {
        udp.SetPort(nc.Port());
        udp.UdpSetup("127.0.0.1");
        engine.SetLinkSettings(1, 0, retries);
        link.BindTo(engine);
        link.SetMode(LinkMode::Net);
    }
};

// The reply datagram to a read of block `block` carrying `data`.
Bytes BlockReply(std::uint32_t block, std::uint8_t data) {
    return {0, 0, 0, 0, 0, 9, 1, 0x24, 0, 5, static_cast<std::uint8_t>(block >> 24),
            static_cast<std::uint8_t>(block >> 16), static_cast<std::uint8_t>(block >> 8),
            static_cast<std::uint8_t>(block), data};
}

// Block numbers repeat from file to file: a reply that came too late for its attempt echoes the
// very number that the next file's request asks for. It must never be taken for that reply,
// whether the request that follows is the next block, the next file or another command.
TEST(UdpLateReply, ReplyToAnEarlierRequestNeverAnswersALaterOne) {
    const struct {
        const char* name;
        bool echoChecked;  // reads check the echo; writes and commands cannot
    } cases[] = {{"read of the same block number", true}, {"write or command", false}};
    for (const auto& c : cases) {
        UdpNc world(1);
        UdpPeer& nc = world.nc;
        TransactionEngine& engine = world.engine;

        std::thread peer([&] {
            nc.Receive();  // first attempt of file A's block 2: answered too late, below
            const UdpPeer::Endpoint first = nc.last;
            nc.Receive();  // the resend, answered at once
            nc.Reply(BlockReply(2, 'A'));
            nc.Receive();  // file B's block 2: the late reply to A's first attempt overtakes
            nc.SendTo(first, BlockReply(2, 'A'));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            nc.Reply(BlockReply(2, 'B'));
        });
        const EchoCheck echo{2, true};
        std::array<std::uint8_t, kMaxBodyLength> body{0, 0, 0, 2};
        std::uint16_t length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, body, c.echoChecked ? &echo : nullptr),
                  result::kOk)
            << c.name;
        EXPECT_EQ(body[4], 'A') << c.name;
        body = {0, 0, 0, 2};
        length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, body, c.echoChecked ? &echo : nullptr),
                  result::kOk)
            << c.name;
        EXPECT_EQ(body[4], 'B') << c.name;
        EXPECT_EQ(engine.Settles(), 1u) << c.name;
        peer.join();
    }
}

// The network may deliver a datagram twice. A copy of a reply that is waiting at the socket
// when the next request goes out is dropped, not taken for that request's reply: a write's
// reply says nothing that could tell the two apart.
TEST(UdpDuplicate, CopyWaitingBeforeTheNextRequestIsNeverItsReply) {
    const struct {
        const char* name;
        std::uint8_t function;
        bool echoChecked;
    } cases[] = {{"read", kCommandFunction, true}, {"write", kDataFunction, false}};
    for (const auto& c : cases) {
        UdpNc world(1);
        UdpPeer& nc = world.nc;
        const auto reply = [&](std::uint32_t block, std::uint8_t data) {
            Bytes d = BlockReply(block, data);
            d[7] = c.function;
            return d;
        };
        std::atomic<bool> copied{false};
        std::thread peer([&] {
            nc.Receive();
            nc.Reply(reply(1, 'A'));
            nc.Reply(reply(1, 'A'));
            copied = true;
            if (!nc.Receive().empty()) nc.Reply(reply(2, 'B'));
        });
        const auto exchange = [&](std::uint8_t block) {
            std::array<std::uint8_t, kMaxBodyLength> body{0, 0, 0, block};
            std::uint16_t length = 4;
            const EchoCheck echo{block, true};
            const EchoCheck* check = c.echoChecked ? &echo : nullptr;
            const ResultCode code =
                c.function == kDataFunction ? world.engine.DataExchange(1, length, body, check)
                                            : world.engine.CommandExchange(1, length, body, check);
            return code == result::kOk && length == 5 ? body[4] : 0;
        };
        EXPECT_EQ(exchange(1), 'A') << c.name;
        // A send to a loopback socket has queued the datagram there by the time it returns.
        while (!copied) std::this_thread::yield();
        EXPECT_EQ(exchange(2), 'B') << c.name;
        peer.join();
    }
}

// A socket of its own for each request costs system calls; only a request after one whose
// reply may still come gets a new one.
TEST(UdpLateReply, SocketStaysWhileEveryAttemptIsAnswered) {
    UdpNc world(0);
    UdpPeer& nc = world.nc;
    TransactionEngine& engine = world.engine;
    // `nc.last` is read on the peer's thread, which writes it: an exchange's return follows that
    // write only through the socket, an order ThreadSanitizer cannot see.
    std::vector<std::uint16_t> ports;
    std::thread peer([&] {
        for (std::uint32_t n = 1; n <= 3; ++n) {
            if (nc.Receive().empty()) return;
            ports.push_back(nc.last.port);
            nc.Reply(BlockReply(n, 'x'));
        }
    });
    for (std::uint8_t n = 1; n <= 3; ++n) {
        std::array<std::uint8_t, kMaxBodyLength> body{0, 0, 0, n};
        std::uint16_t length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, body), result::kOk) << "block " << int{n};
    }
    peer.join();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[1], ports[0]);
    EXPECT_EQ(ports[2], ports[0]);
    EXPECT_EQ(engine.Settles(), 0u);
}

}  // namespace
}  // namespace ncferry::protocol
