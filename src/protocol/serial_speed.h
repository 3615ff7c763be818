// Line speeds the terminal interface has no constant for (7200 baud on Linux): set and read
// through the kernel's termios2 interface, in a file of its own because its header cannot
// stand beside <termios.h>. Linux only: on Windows DCB.BaudRate takes any speed.
#pragma once

#include <optional>

namespace ncferry::protocol {

// Sets input and output speed of the open terminal `fd` to `bitsPerSecond`; 0 when done,
// -1 with errno otherwise. The rest of the settings are left as they are.
int SetAnySpeed(int fd, unsigned bitsPerSecond);

// The terminal's output speed in bits per second, whichever way it was set.
std::optional<unsigned> LineSpeed(int fd);

}  // namespace ncferry::protocol
