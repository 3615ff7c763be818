/*
 * Gives one NC to one program at a time by locking a file named after it. Acquire finds the
 * folder, turns the key into a file name, then polls until the lock is won, the wait runs out or
 * the caller cancels. The opened file stays a local until the lock is won, so a failed call leaves
 * nothing held and refusal_ says why.
 */
#include "protocol/nc_lock.h"

#include <chrono>
#include <thread>
#include <utility>

namespace ncferry::protocol {

std::string UdpLockKey(const std::string& address, std::uint16_t port, std::uint8_t deviceId) {
    return "udp-" + address + "-" + std::to_string(port) + "-id" + std::to_string(deviceId);
}

// A slash (0x2F) becomes %2F, each half of the byte picking one hex digit. The percent sign is
// itself escaped, so two different keys never give the same name.
std::string LockFileName(const std::string& key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '.' || c == '-' || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + ".lock";
}

std::string LockFolder() {
    std::string why;
    return FindLockFolder(why);
}

LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::move(other.fd_)), ours_(other.ours_), locked_(other.locked_) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        // Must come before the flags are overwritten: Close reads them to decide whether to clear
        // the owner text and unlock.
        Close();
        fd_ = std::move(other.fd_);
        ours_ = other.ours_;
        locked_ = other.locked_;
    }
    return *this;
}

namespace {

constexpr int kPollMs = 20;

// Drops the newline that Acquire writes after the owner. The text can be empty when the holder has
// locked the file but not yet written to it.
std::string OwnerText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text.empty() ? std::string("another program") : text;
}

}  // namespace

bool NcLock::Acquire(const std::string& key, const std::string& holder, std::int64_t waitMs,
                     const std::function<bool()>& cancelled,
                     const std::function<void(const std::string& owner)>& waiting) {
    // Without this, a second call for the same key would run into this object's own lock and
    // report it busy.
    Release();
    busy_ = false;
    refusal_.clear();
    const std::string folder = FindLockFolder(refusal_);
    if (folder.empty()) return false;
    const std::string path = folder + LockPathSeparator() + LockFileName(key);
    LockFile file;
    std::string error;
    if (!file.Open(path, error)) {
        refusal_ = path + ": " + error;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool told = false;
    for (;;) {
        const LockFile::Try attempt = file.TryLock(error);
        if (attempt == LockFile::Try::Locked) break;
        if (attempt == LockFile::Try::Failed) {
            refusal_ = path + ": " + error;
            return false;
        }
        // Tested after the try, so a waitMs of 0 still gets one attempt.
        if (std::chrono::steady_clock::now() >= deadline || (cancelled && cancelled())) {
            busy_ = true;
            refusal_ = "NC busy: held by " + OwnerText(file.ReadOwner());
            return false;
        }
        if (!told && waiting) waiting(OwnerText(file.ReadOwner()));
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    file.WriteOwner("process " + std::to_string(CurrentProcessId()) + " (" + holder + ")\n");
    file_ = std::move(file);
    return true;
}

}  // namespace ncferry::protocol
