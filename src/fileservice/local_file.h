// A local file opened for reading: a program to send, a table or list to load, the transfer
// log. Only a regular file opens; a FIFO, device or folder in its place is refused at once
// rather than waited on or read. The policy is once (local_file.cpp); the open and the file's
// stamp are the system's (local_file_posix.cpp, local_file_windows.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/unique_fd.h"

namespace ncferry::fileservice {

// Whether `c` ends a folder's name in a local path: '/', and on Windows '\\' too.
bool IsLocalSeparator(char c);
// The last name of a local path (UTF-8), separators at its end left out: what a file sent from
// it is called on the NC unless another name is given.
std::string LocalBaseName(const std::string& path);

class LocalFile {
  public:
    LocalFile() = default;
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    ~LocalFile() { Close(); }

    // False when `path` (UTF-8) cannot be opened for reading or is not a regular file; Missing(),
    // NotRegular() and Error() then say why.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_.Valid(); }

    // The size when it was opened.
    std::int64_t Size() const { return stamp_[0]; }
    // Fills `into` up to `size` bytes, fewer only at the end of the file: the bytes read, 0 at
    // the end, -1 with Error() on a read error.
    std::ptrdiff_t Read(void* into, std::size_t size);
    // True when the size or the modification time is no longer what it was at the open, or
    // cannot be had: the file was written to meanwhile.
    bool Changed() const;

    // Of the last failure: nothing is at the path; something is, but not a regular file; the
    // system's text ("not a regular file" for the latter).
    bool Missing() const { return missing_; }
    bool NotRegular() const { return notRegular_; }
    const std::string& Error() const { return error_; }

  private:
    using Stamp = std::array<std::int64_t, 3>;  // size, then the platform's times

    // The system's part. `path` opened for reading without waiting on what it is; invalid
    // with `why` when it cannot be: `missing` when nothing is there, `folder` when a folder is.
    static UniqueFd OpenForReading(const std::string& path, bool& missing, bool& folder,
                                   std::string& why);
    // The open file's size and times; false when they cannot be had or it is no regular file.
    static bool StampOf(int fd, Stamp& stamp);

    UniqueFd file_;
    Stamp stamp_{};
    bool missing_ = false;
    bool notRegular_ = false;
    std::string error_;
};

}  // namespace ncferry::fileservice
