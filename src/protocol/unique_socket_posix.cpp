#include "protocol/unique_socket.h"

namespace ncferry {

// A socket is a descriptor like any other.
int CloseSocket(std::intptr_t socket) {
    return CloseDescriptor(static_cast<int>(socket));
}

}  // namespace ncferry
