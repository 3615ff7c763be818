/*
 * Looks a name up through the wide Winsock call, so the UTF-8 name is widened on the way in and
 * the first IPv4 answer narrowed on the way out.
 */
#include "cli/host_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "protocol/windows_text.h"

namespace ncferry::cli {

std::optional<std::string> LookUpIpv4(const std::string& name, std::string& why) {
    const std::wstring wide = platform::Widen(name);
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    if (const int rc = ::GetAddrInfoW(wide.c_str(), nullptr, &hints, &found); rc != 0) {
        why = platform::SystemMessage(static_cast<unsigned long>(rc));
        return std::nullopt;
    }
    wchar_t text[INET_ADDRSTRLEN] = {};
    // Points into the list, so it must not be used after FreeAddrInfoW().
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::InetNtopW(AF_INET, &address->sin_addr, text, INET_ADDRSTRLEN);
    ::FreeAddrInfoW(found);
    return platform::Narrow(text);
}

}  // namespace ncferry::cli
