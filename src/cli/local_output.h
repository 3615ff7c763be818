// Where `get` puts a file: stdout, or a temporary file beside the target that replaces it only
// once every byte has arrived, so a failed or stopped read never spoils an existing file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ncferry::cli {

class LocalOutput {
  public:
    LocalOutput() = default;
    LocalOutput(const LocalOutput&) = delete;
    LocalOutput& operator=(const LocalOutput&) = delete;
    ~LocalOutput();

    // "-" writes to stdout.
    bool Open(const std::string& path, std::string& error);
    bool Write(std::span<const std::uint8_t> data, std::string& error);
    // Flushes and puts the file in place.
    bool Commit(std::string& error);

  private:
    bool Flush(std::string& error);

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string path_;
    std::string tempPath_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace ncferry::cli
