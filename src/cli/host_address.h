// The NC's address from what --net gave: an IPv4 address as it is, or a host name the system's
// resolver knows.
#pragma once

#include <optional>
#include <string>

namespace ncferry::cli {

// The IPv4 address of `host`: itself when it is one, else the system resolver's first answer;
// nothing, with the reason in `error`, when there is none.
std::optional<std::string> ResolveHost(const std::string& host, std::string& error);

// The system resolver's first IPv4 answer for `name` (host_address_posix.cpp,
// host_address_windows.cpp); nothing, with the resolver's words in `why`, when it has none.
std::optional<std::string> LookUpIpv4(const std::string& name, std::string& why);

}  // namespace ncferry::cli
