// The diagnostic operations: a UDP test client that exchanges test datagrams with a test peer
// outside the NC protocol, the lines it logs, and the millisecond clock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/unique_socket.h"

namespace ncferry::dnc {

inline constexpr std::uint16_t kTestPeerPort = 2232;
inline constexpr int kTestReceiveTimeoutMs = 2000;
inline constexpr std::size_t kTestDatagramSize = 43;
inline constexpr std::size_t kTestReceiveSize = 4500;
inline constexpr std::size_t kDiagnosticMemoLimit = 102400;

// Byte 0 the frame number, then the bytes 1 to 42.
std::array<std::uint8_t, kTestDatagramSize> TestDatagram(std::uint8_t frameNumber);

// "接收数据:43 byte 帧号:5" or "未接收到返回 发送帧号:5".
std::string TestReceiveLine(long received, std::uint8_t frameNumber);

// Milliseconds since the system started, wrapping at 32 bits as the test log shows them.
std::uint32_t MillisecondClock();

// The clock is the system's part (diagnostics_posix.cpp, diagnostics_windows.cpp).

// The client's policy is here once (diagnostics.cpp), over the socket calls of the system.
class TestDatagramClient {
public:
    TestDatagramClient() = default;
    TestDatagramClient(const TestDatagramClient&) = delete;
    TestDatagramClient& operator=(const TestDatagramClient&) = delete;

    // Host address text and port of the test peer; false (with Error()) when it does not
    // convert or no socket can be made.
    bool Open(const std::string& host, std::uint16_t port = kTestPeerPort);
    // False with Error() when the send fails.
    bool Send(std::span<const std::uint8_t> datagram);
    // Bytes of one datagram within the time-out, 0 when none came, -1 with Error() on failure.
    long Receive(int timeoutMs = kTestReceiveTimeoutMs);
    const std::string& Error() const { return error_; }

private:
    // The system's part; `why` set on failure.
    static UniqueSocket OpenSocket(std::string& why);
    static bool SendTo(std::intptr_t socket, std::uint32_t address, std::uint16_t port,
                       std::span<const std::uint8_t> datagram, std::string& why);
    // 1 when a datagram waits, 0 when none came within `timeoutMs`, -1 on failure.
    static int WaitReadable(std::intptr_t socket, int timeoutMs, std::string& why);
    // The bytes of one datagram, or -1.
    static long ReceiveOne(std::intptr_t socket, std::span<std::uint8_t> buffer, std::string& why);

    UniqueSocket socket_;
    std::uint32_t peerAddress_ = 0;  // IPv4, network byte order
    std::uint16_t peerPort_ = 0;
    std::string error_;
    std::array<std::uint8_t, kTestReceiveSize> buffer_{};
};

}  // namespace ncferry::dnc
