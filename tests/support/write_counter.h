// Counts the times a file in a folder was closed after writing, so a test can tell how often a
// program saved it. Under Wine the count is taken by the Linux host, which sees the same files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ncferry::testing {

class WineHost;

class WriteCounter {
  public:
    explicit WriteCounter(const std::filesystem::path& dir);
    ~WriteCounter();
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;
    // Writes of `name` in the folder since the last call.
    int Writes(const std::string& name);

  private:
    int fd_ = -1;                     // POSIX: the inotify descriptor
    std::shared_ptr<WineHost> host_;  // Wine: the host that watches
};

}  // namespace ncferry::testing
