/*
 * Runs the test-datagram client against a peer made here from a plain UDP socket. The peer is
 * bound first, so its port is known before the client opens; the client then sends, the peer
 * answers to the address the datagram came from, and Receive reports the size.
 */
#include "dnc/diagnostics.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // The test peer: a socket on loopback that answers whatever it gets.
    const int peer = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so bind lets the system pick a free one, and getsockname then reads it
    // back for the client.
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    socklen_t len = sizeof self;
    ::getsockname(peer, reinterpret_cast<sockaddr*>(&self), &len);

    TestDatagramClient client;
    ASSERT_TRUE(client.Open("127.0.0.1", ntohs(self.sin_port)));
    EXPECT_EQ(client.Receive(50), 0);  // nothing came

    const auto d = TestDatagram(9);
    ASSERT_TRUE(client.Send(d));
    std::uint8_t buf[64];
    sockaddr_in from{};
    // recvfrom overwrites len with the sender's address size, which the reply then uses, so it is
    // set afresh here.
    len = sizeof from;
    ASSERT_EQ(::recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len), 43);
    EXPECT_EQ(buf[0], 9);
    ::sendto(peer, buf, 43, 0, reinterpret_cast<sockaddr*>(&from), len);
    EXPECT_EQ(client.Receive(1000), 43);
    ::close(peer);

    TestDatagramClient bad;
    EXPECT_FALSE(bad.Open("no.such.peer"));
    EXPECT_FALSE(bad.Error().empty());
    EXPECT_EQ(bad.Receive(10), -1);
}

TEST(Diagnostics, MillisecondClockAdvances) {
    const std::uint32_t a = MillisecondClock();
    usleep(20000);
    EXPECT_GE(static_cast<std::uint32_t>(MillisecondClock() - a), 19u);
}

}  // namespace
}  // namespace ncferry::dnc
