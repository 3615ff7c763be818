/*
 * Opens a POSIX serial line, either as the master side of a new pseudo-terminal or as an existing
 * terminal device, and moves raw bytes over it. Both open calls leave their descriptor in the same
 * Io record, which reading, writing and the wait handle then use, so one of them has to succeed
 * first. Reads return at once and leave the waiting to the caller, while writes do their own
 * bounded waiting when the line is full.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "protocol/unique_fd.h"
#include "sim/server/serial_endpoint.h"

namespace ncferry::sim {

namespace {

// Limits each single wait for room, not the whole write: a line that keeps taking a few bytes at a
// time may hold the writer longer than this.
constexpr int kWriteWaitMs = 2000;

// termios takes B constants, not plain numbers, so only exact matches pass: 9600 gives B9600,
// while 9601 returns false and leaves `out` untouched.
bool SpeedFor(std::uint32_t baud, speed_t& out) {
    switch (baud) {
        case 50:
            out = B50;
            return true;
        case 75:
            out = B75;
            return true;
        case 110:
            out = B110;
            return true;
        case 134:
            out = B134;
            return true;
        case 150:
            out = B150;
            return true;
        case 200:
            out = B200;
            return true;
        case 300:
            out = B300;
            return true;
        case 600:
            out = B600;
            return true;
        case 1200:
            out = B1200;
            return true;
        case 1800:
            out = B1800;
            return true;
        case 2400:
            out = B2400;
            return true;
        case 4800:
            out = B4800;
            return true;
        case 9600:
            out = B9600;
            return true;
        case 19200:
            out = B19200;
            return true;
        case 38400:
            out = B38400;
            return true;
        case 57600:
            out = B57600;
            return true;
        case 115200:
            out = B115200;
            return true;
        case 230400:
            out = B230400;
            return true;
        case 460800:
            out = B460800;
            return true;
        case 921600:
            out = B921600;
            return true;
        default:
            return false;
    }
}

// 8 data bits, no parity, one stop bit, no flow control, nothing cooked or echoed.
bool MakeRaw(int fd, const speed_t* speed) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    // cfmakeraw is not relied on for stop bits or hardware flow control, which a previous user of
    // the device may have left set.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
    // turns the receiver on.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at zero a read never waits for a minimum count or a timer; it takes what has
    // arrived, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A null speed, as the pseudo-terminal passes, keeps the speeds that tcgetattr reported.
    if (speed != nullptr &&
        (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0)) {
        return false;
    }
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

struct SerialEndpoint::Io {
    UniqueFd line;
    // The terminal side of a pseudo-terminal, held open so the line stays up while the
    // workstation closes and reopens it, and so its settings stay raw.
    UniqueFd peer;
};

SerialEndpoint::SerialEndpoint() : io_(std::make_unique<Io>()) {}

// Defaulted here rather than in the header because unique_ptr can only delete Io where its full
// definition is visible.
SerialEndpoint::~SerialEndpoint() = default;

// poll() on the descriptor wakes on the byte; nothing to ready.
bool SerialEndpoint::PrepareWait() {
    return false;
}

std::intptr_t SerialEndpoint::WaitHandle() const {
    return io_->line.Get();
}

bool SerialEndpoint::OpenPty(std::string& error) {
    UniqueFd& line = io_->line;
    line.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // The terminal side cannot be opened until it has been granted and unlocked, so both steps
    // come before the open by name below.
    if (!line.Valid() || ::grantpt(line.Get()) != 0 || ::unlockpt(line.Get()) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    if (::ptsname_r(line.Get(), name, sizeof name) != 0) {
        error = std::string("pseudo-terminal name: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    io_->peer.Reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // Raw before anyone writes: an echoing terminal would hand the NC its own replies back.
    if (!io_->peer.Valid() || !MakeRaw(io_->peer.Get(), nullptr)) {
        error = std::string("pseudo-terminal settings: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool SerialEndpoint::OpenDevice(const std::string& path, std::uint32_t baud, std::string& error) {
    speed_t speed{};
    // Checked before the descriptor is replaced, so an unsupported speed leaves a line that was
    // already open, and its path, as they were.
    if (!SpeedFor(baud, speed)) {
        error = "unsupported speed " + std::to_string(baud);
        return false;
    }
    UniqueFd& line = io_->line;
    line.Reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!line.Valid()) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!::isatty(line.Get()) || !MakeRaw(line.Get(), &speed)) {
        error = path + " is not a terminal that takes " + std::to_string(baud) + " 8N1";
        return false;
    }
    path_ = path;
    return true;
}

long SerialEndpoint::Read(std::span<std::uint8_t> buffer) {
    const ssize_t n = ::read(io_->line.Get(), buffer.data(), buffer.size());
    if (n >= 0) return n;
    // Nothing waiting and an interrupted call both look like an empty read, so the caller simply
    // tries again later; other errors mean the line failed.
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// Continues from `done` after a partial write: if 4 of 10 bytes are taken, the next call offers
// the remaining 6. A false result can therefore follow bytes that have already gone out.
bool SerialEndpoint::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(io_->line.Get(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // Reached when the line has no room; waiting for POLLOUT keeps the loop from spinning on
        // EAGAIN.
        pollfd p{io_->line.Get(), POLLOUT, 0};
        if (::poll(&p, 1, kWriteWaitMs) <= 0) return false;
    }
    return true;
}

}  // namespace ncferry::sim
