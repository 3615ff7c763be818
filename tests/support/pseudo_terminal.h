// A pseudo-terminal pair for a test: the serial link opens its terminal side (Path()), the test
// reads what arrived on the far side. Under Wine the pair is the Linux host's, and Path() is the
// COM port name Wine maps to it.
#pragma once

#include <memory>
#include <string>

namespace ncferry::testing {

class WineHost;

class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& Path() const { return path_; }
    // The terminal side's speed in bits per second, as set by whoever opened it.
    unsigned Speed() const;
    // What has arrived on the far side so far.
    std::string Drain();

  private:
    int master_ = -1;                 // POSIX: the far side
    std::shared_ptr<WineHost> host_;  // Wine: the host that holds the pair
    std::string path_;
};

}  // namespace ncferry::testing
