/*
 * Fills the test datagram and words the log line for its reply; neither touches a socket.
 */
#include "dnc/diagnostics.h"

namespace ncferry::dnc {

std::array<std::uint8_t, kTestDatagramSize> TestDatagram(std::uint8_t frameNumber) {
    std::array<std::uint8_t, kTestDatagramSize> d{};
    d[0] = frameNumber;
    for (std::size_t i = 1; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i);
    return d;
}

std::string TestReceiveLine(long received, std::uint8_t frameNumber) {
    // Receive's 0 and -1 both read as no reply here.
    if (received > 0) {
        return "接收数据:" + std::to_string(received) + " byte" + " 帧号:" +
               std::to_string(frameNumber);
    }
    return "未接收到返回 发送帧号:" + std::to_string(frameNumber);
}

}  // namespace ncferry::dnc
