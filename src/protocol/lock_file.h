// The file an NC's lock is held on, one implementation per platform (lock_file_posix.cpp,
// lock_file_windows.cpp). NcLock writes its policy once over these: which folder, the wait,
// the texts a user reads.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/process_id.h"
#include "protocol/unique_fd.h"

namespace ncferry::protocol {

// The folder of the lock files (see LockFolder in nc_lock.h); empty with `why` set when none
// can be used.
std::string FindLockFolder(std::string& why);
// The separator between the folder and the file's name.
char LockPathSeparator();

class LockFile {
  public:
    enum class Try { Locked, Busy, Failed };

    LockFile() = default;
    ~LockFile() { Close(); }
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens, or makes, the plain file at `path`; false with `error` set when it cannot be
    // opened or is something else than a plain file.
    bool Open(const std::string& path, std::string& error);
    // One try at the exclusive lock, never waiting; `error` set when Failed.
    Try TryLock(std::string& error);
    // Who holds it, as the holder wrote it; empty when nothing was written.
    std::string ReadOwner() const;
    // Written only into a plain file of our own with no other name: in a folder others may
    // write to, anything else may have been planted there to be overwritten.
    void WriteOwner(const std::string& text);
    // Clears our text, lets go of the lock and closes.
    void Close();
    bool IsOpen() const { return fd_.Valid(); }

  private:
    UniqueFd fd_;
    bool ours_ = false;
    bool locked_ = false;
};

}  // namespace ncferry::protocol
