/*
 * Checks dotted IPv4 text with inet_pton, on a copy that ends in null.
 */
#include <arpa/inet.h>

#include <string>

#include "protocol/ipv4_text.h"

namespace ncferry::protocol {

bool IsIpv4Address(std::string_view text) {
    in_addr parsed{};
    return ::inet_pton(AF_INET, std::string(text).c_str(), &parsed) == 1;
}

}  // namespace ncferry::protocol
