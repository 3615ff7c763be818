#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "protocol/ipv4_text.h"
#include "protocol/network_startup.h"

namespace ncferry::protocol {

bool ParseIpv4Address(std::string_view text, std::uint32_t& address) {
    // Winsock's calls, this one among them, may refuse until the process has started it.
    platform::StartNetworking();
    in_addr parsed{};
    if (::inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace ncferry::protocol
