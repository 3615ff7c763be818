/*
 * Starts Winsock, then returns an IPv4 address unchanged or looks the name up through the wide
 * resolver, converting the name from UTF-8 and the first answer back to it.
 */
#include "cli/host_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "protocol/ipv4_text.h"
#include "protocol/network_startup.h"
#include "protocol/windows_text.h"

namespace ncferry::cli {

std::optional<std::string> ResolveHost(const std::string& host, std::string& error) {
    // The resolver wants Winsock started.
    if (!platform::StartNetworking()) {
        error = host + ": the network cannot be used";
        return std::nullopt;
    }
    // Checked after the start, so even a plain address fails when Winsock cannot be started.
    if (protocol::IsIpv4Address(host)) return host;
    const std::wstring wide = platform::Widen(host);
    ADDRINFOW hints{};
    // Asking for IPv4 alone makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    if (const int rc = ::GetAddrInfoW(wide.c_str(), nullptr, &hints, &found); rc != 0) {
        error = host + ": not an IPv4 address, and the host name cannot be resolved (" +
                platform::SystemMessage(static_cast<unsigned long>(rc)) + ")";
        return std::nullopt;
    }
    wchar_t text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::InetNtopW(AF_INET, &address->sin_addr, text, INET_ADDRSTRLEN);
    ::FreeAddrInfoW(found);
    return platform::Narrow(text);
}

}  // namespace ncferry::cli
