#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include "protocol/unique_fd.h"

namespace ncferry {

// The runtime keeps the system's code of a failed close in _doserrno; it goes where the
// Windows code of this program looks for it.
int CloseDescriptor(int fd) {
    if (::_close(fd) == 0) return 0;
    ::SetLastError(static_cast<DWORD>(_doserrno));
    return -1;
}

}  // namespace ncferry
