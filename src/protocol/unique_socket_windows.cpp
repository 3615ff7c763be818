/*
 * Closes a Winsock socket, turning closesocket()'s result into 0 or -1.
 */
#include <winsock2.h>

#include "protocol/unique_socket.h"

namespace ncferry {

int CloseSocket(std::intptr_t socket) {
    return ::closesocket(static_cast<SOCKET>(socket)) == 0 ? 0 : -1;
}

}  // namespace ncferry
