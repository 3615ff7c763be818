/*
 * Reads and sets line speeds as plain numbers through termios2, reporting failure with errno left
 * by ioctl.
 */
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "protocol/serial_speed.h"

namespace ncferry::protocol {

int SetAnySpeed(int fd, unsigned bitsPerSecond) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return -1;
    // The old speed codes must go before BOTHER, which makes the kernel use the numeric fields.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = bitsPerSecond;
    tio.c_ospeed = bitsPerSecond;
    return ::ioctl(fd, TCSETS2, &tio) == 0 ? 0 : -1;
}

std::optional<unsigned> LineSpeed(int fd) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
    return tio.c_ospeed;
}

}  // namespace ncferry::protocol
