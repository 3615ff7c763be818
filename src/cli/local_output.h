// Where `get` puts a file: stdout, or a temporary file beside the target that replaces it only
// once every byte has arrived, so a failed or stopped read never spoils an existing file. As
// cp does: a symbolic link is followed to the file it names; a device, FIFO or socket is
// written to directly and never replaced; a file whose permissions do not let this user write
// it is refused (root included) unless forced; the new file keeps the old one's mode and owner.
// On Windows alike: a link or junction leads to the file replaced, NUL, CON and pipes are
// written directly, and a read-only file is refused unless forced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/interrupt.h"

namespace ncferry::cli {

// What is gathered before a write.
inline constexpr std::size_t kLocalOutputBuffer = 64 * 1024;

// Open, Flush and Commit are the platform's (local_output_posix.cpp, local_output_windows.cpp).
class LocalOutput {
  public:
    // The temporary file is registered with `signals`, so a second Ctrl-C leaves none behind.
    explicit LocalOutput(SignalWatch& signals) : signals_(signals) {}
    LocalOutput(const LocalOutput&) = delete;
    LocalOutput& operator=(const LocalOutput&) = delete;
    ~LocalOutput();

    // "-" writes to stdout.
    bool Open(const std::string& path, bool force, std::string& error);
    bool Write(std::span<const std::uint8_t> data, std::string& error);
    // Flushes and puts the file in place.
    bool Commit(std::string& error);
    // A write failed because the reader of a pipe went away (head took what it wanted).
    bool BrokenPipe() const { return brokenPipe_; }
    bool ToStdout() const { return toStdout_; }

  private:
    bool Flush(std::string& error);

    SignalWatch& signals_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool direct_ = false;
    bool brokenPipe_ = false;
    bool toStdout_ = false;  // a device, FIFO or socket: no temporary file, no rename
    std::string path_;
    std::string tempPath_;
    unsigned long keepAttributes_ = 0;  // Windows: the old file's read-only and hidden marks
    std::vector<std::uint8_t> buffer_;
};

}  // namespace ncferry::cli
