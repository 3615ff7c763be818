#include <winsock2.h>

#include "protocol/network_startup.h"

namespace ncferry::platform {

bool StartNetworking() {
    // Once per process, on first use; the static's initialisation is thread-safe. Never
    // undone: the system releases Winsock with the process.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace ncferry::platform
