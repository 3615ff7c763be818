// The NC's end of the serial line: a pseudo-terminal it creates, or a terminal device it
// opens, in raw mode, non-blocking (serial_endpoint_posix.cpp; serial_endpoint_windows.cpp
// has COM ports and no pseudo-terminals).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ncferry::sim {

class SerialEndpoint {
  public:
    SerialEndpoint() = default;
    ~SerialEndpoint();
    SerialEndpoint(const SerialEndpoint&) = delete;
    SerialEndpoint& operator=(const SerialEndpoint&) = delete;

    // Creates a pseudo-terminal; Path() is the terminal the workstation opens.
    bool OpenPty(std::string& error);
    bool OpenDevice(const std::string& path, std::uint32_t baud, std::string& error);

    // The line as the host knows it, for waiting on: a descriptor or a HANDLE.
    std::intptr_t Handle() const { return line_; }
    const std::string& Path() const { return path_; }

    // Reads what is waiting; 0 when nothing is, -1 when the line failed.
    long Read(std::span<std::uint8_t> buffer);
    // Writes all of `bytes`, waiting a bounded time for room; false when the line stays full.
    bool Write(std::span<const std::uint8_t> bytes);

  private:
    std::intptr_t line_ = -1;
    // The terminal side of a pseudo-terminal, held open so the line stays up while the
    // workstation closes and reopens it, and so its settings stay raw.
    std::intptr_t peer_ = -1;
    std::string path_;
};

}  // namespace ncferry::sim
