/*
 * Looks a name up with getaddrinfo(), limited to IPv4, and returns the first answer as dotted
 * text.
 */
#include "cli/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ncferry::cli {

std::optional<std::string> LookUpIpv4(const std::string& name, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); rc != 0) {
        why = ::gai_strerror(rc);
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN] = {};
    // The AF_INET hint makes this cast valid. The address is turned into text before the list that
    // holds it is freed.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return std::string(text);
}

}  // namespace ncferry::cli
