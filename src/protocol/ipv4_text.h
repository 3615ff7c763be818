// IPv4 addresses in dotted text, read by the host's own inet_pton so that whatever accepts an
// address here accepts exactly what the socket calls will (ipv4_text_posix.cpp,
// ipv4_text_windows.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace ncferry::protocol {

// The address in network byte order; false when `text` is none.
bool ParseIpv4Address(std::string_view text, std::uint32_t& address);

bool IsIpv4Address(std::string_view text);

}  // namespace ncferry::protocol
