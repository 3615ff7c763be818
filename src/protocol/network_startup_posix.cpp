/*
 * Sockets need no preparation here, so every call reports success.
 */
#include "protocol/network_startup.h"

namespace ncferry::platform {

bool StartNetworking() { return true; }

}  // namespace ncferry::platform
