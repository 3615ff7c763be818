// A socket that closes itself: a descriptor on POSIX, a Winsock SOCKET (which only
// closesocket() may close) on Windows, held as a number either way so that headers stay free
// of the platform's.
#pragma once

#include <cstdint>

#include "protocol/unique_fd.h"

namespace ncferry {

// close() or closesocket() (unique_socket_posix.cpp, unique_socket_windows.cpp): 0 when closed.
int CloseSocket(std::intptr_t socket);

struct SocketTraits {
    using Value = std::intptr_t;
    // INVALID_SOCKET, too, reads as -1.
    static constexpr std::intptr_t None() { return -1; }
    static bool Valid(std::intptr_t socket) { return socket >= 0; }
    static bool Close(std::intptr_t socket) { return CloseSocket(socket) == 0; }
};

using UniqueSocket = UniqueResource<SocketTraits>;

}  // namespace ncferry
