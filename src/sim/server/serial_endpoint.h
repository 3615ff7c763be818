// The NC's end of the serial line: a pseudo-terminal it creates, or a terminal device it
// opens, in raw mode, non-blocking (serial_endpoint_posix.cpp; serial_endpoint_windows.cpp
// has COM ports and no pseudo-terminals).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ncferry::sim {

class SerialEndpoint {
  public:
    SerialEndpoint();
    ~SerialEndpoint();
    SerialEndpoint(const SerialEndpoint&) = delete;
    SerialEndpoint& operator=(const SerialEndpoint&) = delete;

    // Creates a pseudo-terminal; Path() is the terminal the workstation opens.
    bool OpenPty(std::string& error);
    bool OpenDevice(const std::string& path, std::uint32_t baud, std::string& error);

    const std::string& Path() const { return path_; }

    // Readies the line to end a wait the moment input arrives; true when input is waiting
    // already. A wait then watches WaitHandle(): the descriptor itself on POSIX, on Windows an
    // event that the driver sets when a byte comes in.
    bool PrepareWait();
    std::intptr_t WaitHandle() const;

    // Reads what is waiting; 0 when nothing is, -1 when the line failed.
    long Read(std::span<std::uint8_t> buffer);
    // Writes all of `bytes`, waiting a bounded time for room; false when the line stays full.
    bool Write(std::span<const std::uint8_t> bytes);

  private:
    std::string path_;
    // The line as the host holds it: on POSIX its descriptor (and a pseudo-terminal's other
    // side); on Windows the port's handle and its overlapped requests.
    struct Io;
    std::unique_ptr<Io> io_;
};

}  // namespace ncferry::sim
