/*
 * Returns an IPv4 address unchanged and asks getaddrinfo about anything else, giving back the
 * first answer as dotted text, or nothing with the reason in `error`.
 */
#include "cli/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "protocol/ipv4_text.h"

namespace ncferry::cli {

std::optional<std::string> ResolveHost(const std::string& host, std::string& error) {
    if (protocol::IsIpv4Address(host)) return host;
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
        error = host + ": not an IPv4 address, and the host name cannot be resolved (" +
                ::gai_strerror(rc) + ")";
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return std::string(text);
}

}  // namespace ncferry::cli
