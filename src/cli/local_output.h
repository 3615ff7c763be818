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
#include "protocol/unique_fd.h"

namespace ncferry::cli {

// What is gathered before a write.
inline constexpr std::size_t kLocalOutputBuffer = 64 * 1024;

// The policy (what is refused, when a temporary file is used, how it is put in place) is here
// once; what the platform tells and does is in local_output_posix.cpp and
// local_output_windows.cpp.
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
    // What stands at a path before anything is written, as the platform sees it.
    struct Target {
        bool exists = false;
        bool directory = false;
        bool device = false;   // a device, FIFO, socket or pipe: written directly, never replaced
        bool writable = true;  // its permission bits (or read-only mark) let this user write it
        std::string path;      // the file written: the path with its links followed
        std::uint32_t mode = 0, owner = 0, group = 0;  // POSIX: kept on the new file
        unsigned long attributes = 0;  // Windows: the read-only and hidden marks kept
    };

    // The platform's part.
    static int StdoutFd();
    static Target LookAt(const std::string& path);
    // A device opened for writing, or -1 with errno; `plainFile` when it proved a file after all.
    static int OpenDevice(const std::string& path, bool& plainFile);
    static void KeepOnNew(int fd, const Target& target);
    static void KeepBeforeRename(const std::string& temporary, const Target& target);
    // Bytes written, or -1 with errno.
    static long WriteSome(int fd, const std::uint8_t* data, std::size_t size);
    static bool PipeGone();
    // The file's bytes on the disk; false with `why`.
    static bool Sync(int fd, std::string& why);
    // Why the last rename failed.
    static std::string RenameFailure();

    bool Flush(std::string& error);

    SignalWatch& signals_;
    int fd_ = -1;
    UniqueFd file_;          // fd_ when it is ours to close (not stdout)
    bool direct_ = false;    // a device: no temporary file, no rename
    bool brokenPipe_ = false;
    bool toStdout_ = false;
    std::string path_;
    std::string tempPath_;
    Target target_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace ncferry::cli
