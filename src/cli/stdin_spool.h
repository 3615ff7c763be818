// stdin as a file: the transfer header carries the size, so `put -` and `dnc -` take all of
// stdin into a temporary file first. A second Ctrl-C removes it with the other temporaries.
#pragma once

#include <string>

#include "cli/interrupt.h"

namespace ncferry::cli {

class StdinSpool {
  public:
    explicit StdinSpool(SignalWatch& signals) : signals_(signals) {}
    ~StdinSpool();
    StdinSpool(const StdinSpool&) = delete;
    StdinSpool& operator=(const StdinSpool&) = delete;

    // Reads stdin to its end (once; later calls keep what the first took).
    bool Take(std::string& error);
    const std::string& Path() const { return path_; }

  private:
    SignalWatch& signals_;
    std::string path_;
    bool taken_ = false;
};

}  // namespace ncferry::cli
