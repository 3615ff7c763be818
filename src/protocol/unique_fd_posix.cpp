#include <unistd.h>

#include <cerrno>

#include "protocol/unique_fd.h"

namespace ncferry {

// Linux releases the descriptor even when close() is interrupted: that is no failure.
int CloseDescriptor(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

}  // namespace ncferry
