/*
 * Checks the diagnostic datagram's bytes and log lines, its round trip through a loopback peer,
 * and that the millisecond clock advances.
 */
#include "dnc/diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/udp_peer.h"

namespace ncferry::dnc {
namespace {

TEST(Diagnostics, TestDatagramAndLogLines) {
    const auto d = TestDatagram(5);
    EXPECT_EQ(d.size(), 43u);
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[42], 0x2A);
    EXPECT_EQ(TestReceiveLine(43, 5), "接收数据:43 byte 帧号:5");
    EXPECT_EQ(TestReceiveLine(0, 7), "未接收到返回 发送帧号:7");
}

TEST(Diagnostics, ClientSendsAndWaitsForOneDatagram) {
    ncferry::testing::UdpPeer peer;  // the test peer on loopback
    TestDatagramClient client;
    ASSERT_TRUE(client.Open("127.0.0.1", peer.Port()));
    // Silence until the timeout gives 0, whereas the client whose open failed gives -1 below.
    EXPECT_EQ(client.Receive(50), 0);  // nothing came

    ASSERT_TRUE(client.Send(TestDatagram(9)));
    const auto got = peer.Receive();
    ASSERT_EQ(got.size(), 43u);
    EXPECT_EQ(got[0], 9);
    peer.Reply(got);
    EXPECT_EQ(client.Receive(1000), 43);

    TestDatagramClient bad;
    EXPECT_FALSE(bad.Open("no.such.peer"));
    EXPECT_FALSE(bad.Error().empty());
    EXPECT_EQ(bad.Receive(10), -1);
}

TEST(Diagnostics, MillisecondClockAdvances) {
    const std::uint32_t a = MillisecondClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The unsigned difference stays right when the 32-bit counter wraps between the two readings;
    // 19 instead of 20 leaves one tick for rounding.
    EXPECT_GE(static_cast<std::uint32_t>(MillisecondClock() - a), 19u);
}

}  // namespace
}  // namespace ncferry::dnc
