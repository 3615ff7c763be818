// Local files as the commands read, list, make and remove them, over the platform's own calls.
// Paths are UTF-8 everywhere; a failure leaves errno set, so std::strerror tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileservice/local_file.h"
#include "protocol/unique_fd.h"

namespace ncferry::cli {

// A local file open for reading; closed when it goes.
class LocalReader {
  public:
    enum class Only { AnyFile, RegularFiles };
    // With RegularFiles anything else is refused without waiting on it (a FIFO, a device).
    explicit LocalReader(const std::string& path, Only only = Only::AnyFile);
    // stdin, read as bytes.
    LocalReader();
    LocalReader(const LocalReader&) = delete;
    LocalReader& operator=(const LocalReader&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Not opened because it is no regular file (errno then says nothing).
    bool NotRegular() const { return notRegular_; }
    // Up to `size` bytes; 0 at the end, -1 on an error.
    std::int64_t Read(void* data, std::size_t size);

  private:
    int fd_ = -1;
    UniqueFd owned_;  // not stdin
    bool notRegular_ = false;
};

using fileservice::IsLocalSeparator;

enum class LocalKind { Regular, Directory, LinkToDirectory, Other };

// What `path` is once links are followed; a link (or junction) to a directory says so, since
// walking it could lead round in a circle. False when it cannot be told.
bool LocalKindOf(const std::string& path, LocalKind& kind);
bool IsLocalDirectory(const std::string& path);
// A new directory with what the user's defaults give it.
bool MakeLocalDirectory(const std::string& path);
// The names in `dir` but "." and "..", in no particular order.
bool ListLocalDirectory(const std::string& dir, std::vector<std::string>& names);
// Removes a file; one gone already is no failure worth telling.
void RemoveLocalFile(const std::string& path);
// For a descriptor from SignalWatch::MakeTemporary.
bool WriteLocal(int fd, std::string_view data);
// `name` in the system's folder for temporary files.
std::string TemporaryPath(const std::string& name);

}  // namespace ncferry::cli
