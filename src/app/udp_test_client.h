// The UDP client that only the hidden test buttons use: where their datagrams go.
#pragma once

#include <cstdint>
#include <string>

namespace ncferry::app {

inline constexpr const char* kTestPeerHost = "127.0.0.1";
inline constexpr std::uint16_t kTestPeerPort = 2232;
inline constexpr int kTestClientBufferSize = 1024000;

struct UdpTestClient {
    bool Active = false;
    int BufferSize = 0;
    std::string Host;
    std::uint16_t Port = 0;

    // Start-up's set-up of the client; running it again changes nothing.
    void Configure() {
        Active = true;
        BufferSize = kTestClientBufferSize;
        Host = kTestPeerHost;
        Port = kTestPeerPort;
    }
};

}  // namespace ncferry::app
