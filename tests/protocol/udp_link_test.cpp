#include "protocol/udp_link.h"

#include <gtest/gtest.h>

#include <array>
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
