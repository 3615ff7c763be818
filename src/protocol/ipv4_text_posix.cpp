/*
 * Parses dotted IPv4 text with inet_pton.
 */
#include <arpa/inet.h>

#include <string>

#include "protocol/ipv4_text.h"

namespace ncferry::protocol {

bool ParseIpv4Address(std::string_view text, std::uint32_t& address) {
    in_addr parsed{};
    // The copy adds the terminating NUL that a string_view may lack.
    if (::inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace ncferry::protocol
