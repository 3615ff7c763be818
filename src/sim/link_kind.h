// The two ways a request reaches the NC.
#pragma once

#include <cstdint>
#include <string_view>

namespace ncferry::sim {

enum class LinkKind : std::uint8_t { Serial, Udp };

constexpr std::string_view LinkName(LinkKind link) {
    return link == LinkKind::Serial ? "serial" : "udp";
}

}  // namespace ncferry::sim
