/*
 * Tests text by parsing it and dropping the resulting address.
 */
#include "protocol/ipv4_text.h"

namespace ncferry::protocol {

bool IsIpv4Address(std::string_view text) {
    std::uint32_t address = 0;
    return ParseIpv4Address(text, address);
}

}  // namespace ncferry::protocol
