// Ctrl-C during a transfer: the first press asks the transfer loop for the abort block, as Esc
// does in the window; a second press ends the tool at once.
#pragma once

#include <csignal>

namespace ncferry::cli {

class StopOnInterrupt {
  public:
    StopOnInterrupt();
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    bool Requested() const;

  private:
    struct sigaction previous_ {};
};

}  // namespace ncferry::cli
