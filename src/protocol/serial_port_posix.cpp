#include "protocol/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "protocol/serial_speed.h"

namespace ncferry::protocol {

namespace {

// Terminal speeds by baud-table code. 7200 has no terminal constant on Linux: it is set in
// bits per second through termios2.
constexpr speed_t kNoSpeed = static_cast<speed_t>(-1);
struct Speed {
    speed_t constant;
    unsigned bitsPerSecond;
};
// Indexed directly by baud code, so the order matters: code 16 is 115200 and code 11 is 7200.
constexpr Speed kSpeeds[20] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
    {B150, 150},       {B300, 300},       {B600, 600},       {B1200, 1200},
    {B1800, 1800},     {B2400, 2400},     {B4800, 4800},     {kNoSpeed, 7200},
    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// Modem-line requests on a device without modem lines (a pseudo-terminal) have nothing to do.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

std::string PortErrorText(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "permission denied: is the user in group dialout?";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "no such device";
        case EBUSY:
            return "in use by another program";
        case ENOTTY:
            return "not a serial port";
        default:
            return std::strerror(err);
    }
}

int TermiosPort::Fail(const char* what) {
    // Saved first, since building the text may change errno, and restored below for the caller.
    const int err = errno;
    error_ = std::string(what) + PortErrorText(err);
    errno = err;
    return -1;
}

int TermiosPort::Open(const std::string& path) {
    Close();
    error_.clear();
    if (path.empty()) {
        errno = ENOENT;
        return Fail("");
    }
    fd_.Reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.Valid()) return Fail("");
    if (!::isatty(fd_.Get())) {
        errno = ENOTTY;
        Fail("");
        Close();
        return -1;
    }
    ::ioctl(fd_.Get(), TIOCEXCL);
    return 0;
}

void TermiosPort::Close() {
    if (fd_.Valid()) ::ioctl(fd_.Get(), TIOCNXCL);
    fd_.Reset();
    inHead_ = inTail_ = 0;
}

int TermiosPort::SetSpeed(std::int32_t baudCode, std::int32_t lineControl) {
    if (!fd_.Valid()) return -1;
    if (baudCode < 0 || baudCode >= 20) {
        error_ = "no such speed";
        return -1;
    }
    const Speed speed = kSpeeds[baudCode];
    termios tio{};
    if (::tcgetattr(fd_.Get(), &tio) != 0) return Fail("");
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[lineControl & 3] | CLOCAL | CREAD;
    if (lineControl & 4) tio.c_cflag |= CSTOPB;
    switch (lineControl & 0x38) {
        case 0x08: tio.c_cflag |= PARENB | PARODD; break;
        case 0x18: tio.c_cflag |= PARENB; break;
        default: break;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A speed without a constant goes in after the rest, in bits per second.
    const speed_t constant = speed.constant == kNoSpeed ? B38400 : speed.constant;
    if (::cfsetispeed(&tio, constant) != 0 || ::cfsetospeed(&tio, constant) != 0 ||
        ::tcsetattr(fd_.Get(), TCSANOW, &tio) != 0) {
        return Fail("cannot set the line: ");
    }
    if (speed.constant == kNoSpeed && SetAnySpeed(fd_.Get(), speed.bitsPerSecond) != 0) {
        return Fail("the port does not take this speed: ");
    }
    return 0;
}

int TermiosPort::SetFlowControl(std::int32_t word) {
    if (!fd_.Valid()) return -1;
    termios tio{};
    if (::tcgetattr(fd_.Get(), &tio) != 0) return -1;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (word & 3) tio.c_cflag |= CRTSCTS;
    if (word & 12) tio.c_iflag |= IXON | IXOFF;
    return ::tcsetattr(fd_.Get(), TCSANOW, &tio) == 0 ? 0 : Fail("cannot set flow control: ");
}

int TermiosPort::SetDtr(bool on) {
    if (!fd_.Valid()) return -1;
    int bit = TIOCM_DTR;
    if (::ioctl(fd_.Get(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || NoModemLines(errno)) return 0;
    return Fail("cannot set DTR: ");
}

int TermiosPort::SetRts(bool on) {
    if (!fd_.Valid()) return -1;
    int bit = TIOCM_RTS;
    if (::ioctl(fd_.Get(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || NoModemLines(errno)) return 0;
    return Fail("cannot set RTS: ");
}

bool TermiosPort::Fill() {
    if (!fd_.Valid()) return false;
    if (inHead_ == inTail_) inHead_ = inTail_ = 0;
    const ssize_t n =
        ::read(fd_.Get(), in_ + inTail_, sizeof in_ - static_cast<std::size_t>(inTail_));
    if (n <= 0) return false;
    inTail_ += static_cast<int>(n);
    return true;
}

// Counts buffered bytes only, so the driver may hold more than the number returned.
int TermiosPort::InputQueueCount() {
    if (inHead_ == inTail_) Fill();
    return inTail_ - inHead_;
}

// May return fewer than asked: with 5 bytes buffered and a count of 10 it returns 5 without
// reading again.
int TermiosPort::Read(std::uint8_t* buffer, int count) {
    if (inHead_ == inTail_ && !Fill()) return 0;
    int n = 0;
    while (n < count && inHead_ < inTail_) buffer[n++] = in_[inHead_++];
    return n;
}

int TermiosPort::Write(const char* buffer, int count) {
    if (!fd_.Valid()) return -1;
    int done = 0;
    int stalls = 0;
    // The descriptor is non-blocking; a slow line may take a frame in pieces.
    while (done < count) {
        const ssize_t n = ::write(fd_.Get(), buffer + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            stalls = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        pollfd p{fd_.Get(), POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0 && ++stalls > 50) break;
    }
    return done;
}

void TermiosPort::FlushInput() {
    inHead_ = inTail_ = 0;
    if (fd_.Valid()) ::tcflush(fd_.Get(), TCIFLUSH);
}

bool TermiosPort::WaitReadable(int ms) {
    if (inHead_ < inTail_) return true;
    if (!fd_.Valid()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    // Wakes on the first byte; a signal ends it early too, and the caller waits on.
    pollfd p{fd_.Get(), POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r <= 0) return false;
    if ((p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR))) return true;
    // A hung-up line reports at once, readable or not. What it still holds is taken; else the
    // interval is waited out, so the caller does not spin.
    if (Fill()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

std::unique_ptr<SerialPort> MakeSystemPort() { return std::make_unique<TermiosPort>(); }

// A mapping wins for any number. Unmapped, 3 gives /dev/ttyS2, and 0 gives an empty path, which
// Open refuses as no such device.
std::string PortPaths::PathOf(int portNumber) const {
    if (auto it = overrides_.find(portNumber); it != overrides_.end()) return it->second;
    if (portNumber < 1) return {};
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

}  // namespace ncferry::protocol
