// One owner per NC. The protocol has no session or sequence number, so two programs talking
// to one NC at once interleave their blocks and corrupt each other's transfers. Every program
// of this project takes this advisory lock before its first exchange and holds it for the
// whole operation. It works between processes of one workstation only; across workstations
// nothing can prevent it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "protocol/lock_file.h"

namespace ncferry::protocol {

// The NC behind a UDP address, port and device ID.
std::string UdpLockKey(const std::string& address, std::uint16_t port, std::uint8_t deviceId);
// The serial line behind a device path, symlinks (/dev/serial/by-id/...) resolved: every
// device ID on it shares the line. On Windows the port's device name, upper-cased, so that
// COM3, com3 and \\.\COM3 are one line.
std::string SerialLockKey(const std::string& devicePath);

// The folder of the lock files: $NCFERRY_LOCK_DIR if set; else /run/lock/ncferry, shared by
// all users, when it can be used; else $XDG_RUNTIME_DIR/ncferry. On Windows
// %NCFERRY_LOCK_DIR% or %LOCALAPPDATA%\ncferry\locks. Made when missing; empty when none can be.
std::string LockFolder();

// The lock file's name in that folder for `key`: letters, digits and . - _ kept, every other
// byte as %XX.
std::string LockFileName(const std::string& key);

class NcLock {
  public:
    NcLock() = default;
    ~NcLock() { Release(); }
    NcLock(const NcLock&) = delete;
    NcLock& operator=(const NcLock&) = delete;
    NcLock(NcLock&& other) noexcept = default;
    NcLock& operator=(NcLock&& other) noexcept = default;

    // Takes the lock of `key`, waiting up to `waitMs` for another holder to let go. `holder`
    // says who holds it ("ncferry dnc PART.NC") to whoever finds it taken. False with
    // Refusal() set when it stays taken or cannot be had.
    // `cancelled`, when given, is asked while waiting: true gives up at once. `waiting`, when
    // given, hears once who holds it ("process 4711 (ncferry dnc PART.NC)") when a wait
    // begins, so a user is not left before a silent program.
    bool Acquire(const std::string& key, const std::string& holder, std::int64_t waitMs,
                 const std::function<bool()>& cancelled = {},
                 const std::function<void(const std::string& owner)>& waiting = {});
    void Release() { file_.Close(); }
    bool Held() const { return file_.IsOpen(); }

    // "NC busy: held by process 4711 (ncferry dnc PART.NC)", or why no lock could be taken.
    const std::string& Refusal() const { return refusal_; }
    // True when the refusal is another holder (not a failure to make the lock file).
    bool Busy() const { return busy_; }

  private:
    LockFile file_;
    bool busy_ = false;
    std::string refusal_;
};

}  // namespace ncferry::protocol
