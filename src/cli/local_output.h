// Where `get` puts a file: stdout, or a temporary file beside the target that replaces it only
// once every byte has arrived, so a failed or stopped read never spoils an existing file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/interrupt.h"

namespace ncferry::cli {

class LocalOutput {
  public:
    // The temporary file is registered with `signals`, so a second Ctrl-C leaves none behind.
    explicit LocalOutput(SignalWatch& signals) : signals_(signals) {}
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

    SignalWatch& signals_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string path_;
    std::string tempPath_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace ncferry::cli
