// The UDP client that only the hidden test buttons use: where their datagrams go, and the
// socket they go out on (the test peer answers to it).
#pragma once

#include <cstdint>
#include <string>

#include "dnc/diagnostics.h"

namespace ncferry::app {

inline constexpr const char* kTestPeerHost = "127.0.0.1";
inline constexpr std::uint16_t kTestPeerPort = 2232;
inline constexpr int kTestClientBufferSize = 1024000;

struct UdpTestClient {
    bool Active = false;
    int BufferSize = 0;
    std::string Host = kTestPeerHost;
    std::uint16_t Port = 0;

    // Start-up's set-up of the client; running it again keeps the socket and its peer.
    void Configure(const std::string& host = kTestPeerHost, std::uint16_t port = kTestPeerPort) {
        if (Active) return;
        Active = true;
        BufferSize = kTestClientBufferSize;
        Host = host;
        Port = port;
        socket_.Open(Host, Port);
    }
    dnc::TestDatagramClient& Socket() { return socket_; }

private:
    dnc::TestDatagramClient socket_;
};

}  // namespace ncferry::app
