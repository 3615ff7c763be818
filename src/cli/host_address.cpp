/*
 * Turns a host into an IPv4 address: it starts the network, returns an address as it is, and
 * passes other names to LookUpIpv4(), whose reason goes into the error text behind the host.
 */
#include "cli/host_address.h"

#include "protocol/ipv4_text.h"
#include "protocol/network_startup.h"

namespace ncferry::cli {

std::optional<std::string> ResolveHost(const std::string& host, std::string& error) {
    // The resolver wants the network started (Winsock).
    if (!platform::StartNetworking()) {
        error = host + ": the network cannot be used";
        return std::nullopt;
    }
    if (protocol::IsIpv4Address(host)) return host;
    std::string why;
    std::optional<std::string> address = LookUpIpv4(host, why);
    if (!address) {
        error = host + ": not an IPv4 address, and the host name cannot be resolved (" + why + ")";
    }
    return address;
}

}  // namespace ncferry::cli
