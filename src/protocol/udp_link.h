// UDP link: requests go out as datagrams (six-byte header, then the frame's bytes in binary);
// each reply datagram becomes an ASCII frame again for the engine's frame mode.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/log_sink.h"
#include "protocol/unique_socket.h"

namespace ncferry::protocol {

inline constexpr std::uint16_t kDefaultNcPort = 502;
inline constexpr int kUdpReceiveTimeoutMs = 100;

// A reply datagram from the NC's address as the ASCII frame the engine's frame mode reads: 0
// and the frame in `frame` (2048 characters), or 0xFF (NoData) for a datagram that cannot be
// one (empty, or too large for the frame buffer).
std::uint8_t DatagramToFrame(const std::uint8_t* datagram, std::size_t size, char* frame,
                             std::int32_t& length);

class UdpLink {
public:
    UdpLink() = default;
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;
    ~UdpLink();

    // The NC's UDP port; 502 unless a simulated NC runs elsewhere. Takes effect at UdpSetup.
    void SetPort(std::uint16_t port) { port_ = port; }
    void SetLog(LogSink sink) { log_ = std::move(sink); }

    void UdpSetup(const std::string& ipText);      // new socket, target address and port
    void UdpSetTarget(const std::string& ipText);  // new target address, same socket and port

    // Moves to a new socket on another local port, so that a reply still owed to a request of
    // the old one (one that came too late for its attempt) lands on a closed port and can
    // never pass for the answer to a later request. False when no new socket could be made
    // (the old one stays).
    bool Renew();

    // Frame mode: writes one frame into `frame` (2048 characters), sets length, returns 0; or
    // returns 0xFF (NoData).
    std::uint8_t Receive(char* frame, std::int32_t& length);
    void Send(const char* frame);
    // The datagram Send makes of the engine's frame of this request, made from its bytes.
    void SendBytes(std::uint8_t deviceId, std::uint8_t function,
                   std::span<const std::uint8_t> body);

    // The socket (a descriptor, or a Winsock SOCKET); negative when there is none.
    std::intptr_t Socket() const { return socket_.Get(); }

private:
    // No address: 255.255.255.255, which an unprivileged socket may not send to.
    static constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

    void Log(const std::string& line) const;
    // The system's part (udp_link_posix.cpp, udp_link_windows.cpp).
    // A datagram socket bound to a local port of its own (so a socket made while another is
    // open never shares its port), whose receive waits kUdpReceiveTimeoutMs at most; -1 when
    // none could be made.
    // A bound socket with the link's receive time-out; not valid when it could not be made.
    static UniqueSocket OpenSocket();
    // Drops what waits in the socket: a reply the NC sent twice (the network may duplicate a
    // datagram) would otherwise answer the next request, and a write reply carries nothing
    // that could tell.
    void DiscardQueued();
    // Sends the content bytes behind the header of the send buffer; logs a failure.
    void SendContent(std::size_t count);
    // Sends the first `size` bytes of the send buffer to the target; false when it failed.
    bool SendDatagram(std::size_t size);
    // One datagram into the receive buffer and its sender's address (network byte order):
    // its size, or -1 when none came in time or the receive failed (logged if it is news).
    long ReceiveDatagram(std::uint32_t& from);

    UniqueSocket socket_;
    std::uint16_t port_ = kDefaultNcPort;
    // The stop of a DNC run re-aims the link from the window's thread while the worker's
    // exchange sends and receives, so the address is kept atomically (network byte order).
    std::atomic<std::uint32_t> targetAddress_{kNoAddress};
    std::uint16_t targetPort_ = 0;  // host byte order; set by UdpSetup only
    LogSink log_;
    std::array<std::uint8_t, 4500> receiveBuffer_{};
    std::array<std::uint8_t, 6 + 4 + 1024> sendBuffer_{};
};

}  // namespace ncferry::protocol
