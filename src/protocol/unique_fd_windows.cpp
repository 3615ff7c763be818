/*
 * Closes a C runtime descriptor on Windows, passing on _close's result.
 */
#include <io.h>

#include "protocol/unique_fd.h"

namespace ncferry {

int CloseDescriptor(int fd) { return ::_close(fd); }

}  // namespace ncferry
