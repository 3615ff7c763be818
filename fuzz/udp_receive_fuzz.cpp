// Any datagram from the NC's address, through the frame the UDP link makes of it, into the
// engine's validation. Real loopback sockets, as the link meets them.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "protocol/link.h"

using namespace ncferry::protocol;

namespace {

struct Rig {
    int nc = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in ncAddress{};
    sockaddr_in linkAddress{};
    SerialLink serial;
    UdpLink udp;
    Link link{serial, udp};
    TransactionEngine engine;

    Rig() {
        ncAddress.sin_family = AF_INET;
        ncAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(nc, reinterpret_cast<sockaddr*>(&ncAddress), sizeof ncAddress);
        socklen_t len = sizeof ncAddress;
        ::getsockname(nc, reinterpret_cast<sockaddr*>(&ncAddress), &len);
        udp.SetPort(ntohs(ncAddress.sin_port));
        udp.UdpSetup("127.0.0.1");
        engine.SetLinkSettings(1, 0, 0);
        link.BindTo(engine);
        link.SetMode(LinkMode::Net);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65000) return 0;
    static Rig rig;
    auto input = std::make_unique<std::uint8_t[]>(size ? size : 1);
    std::memcpy(input.get(), data, size);
    rig.engine.SetSendFrameFn([&](const char* frame) {
        rig.link.LinkSend(frame);
        std::array<std::uint8_t, 2048> request{};
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (::recvfrom(rig.nc, request.data(), request.size(), 0,
                       reinterpret_cast<sockaddr*>(&from), &len) > 0) {
            ::sendto(rig.nc, input.get(), size, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    rig.engine.CommandExchange(1, length, body);
    return 0;
}
