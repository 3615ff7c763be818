// The NC's end of the serial line: a pseudo-terminal it creates, or a terminal device it
// opens, in raw mode, non-blocking.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim/unique_fd.h"

namespace ncferry::sim {

class SerialEndpoint {
  public:
    // Creates a pseudo-terminal; Path() is the terminal the workstation opens.
    bool OpenPty(std::string& error);
    bool OpenDevice(const std::string& path, std::uint32_t baud, std::string& error);

    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }

    // Reads what is waiting; 0 when nothing is, -1 when the line failed.
    long Read(std::span<std::uint8_t> buffer);
    // Writes all of `bytes`, waiting a bounded time for room; false when the line stays full.
    bool Write(std::span<const std::uint8_t> bytes);

  private:
    UniqueFd fd_;
    // The terminal side, held open so the line stays up while the workstation closes and
    // reopens it, and so its settings stay raw.
    UniqueFd peer_;
    std::string path_;
};

}  // namespace ncferry::sim
