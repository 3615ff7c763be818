// The system's network interface made ready before the first socket or name look-up: Winsock
// wants WSAStartup once per process; POSIX has nothing to do. Safe to call from any thread, any
// number of times.
#pragma once

namespace ncferry::platform {

// True when sockets can be used.
bool StartNetworking();

}  // namespace ncferry::platform
