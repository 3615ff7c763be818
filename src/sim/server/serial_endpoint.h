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

    // The line as the host knows it: a descriptor or a HANDLE.
    std::intptr_t Handle() const { return line_; }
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
    std::intptr_t line_ = -1;
    // The terminal side of a pseudo-terminal, held open so the line stays up while the
    // workstation closes and reopens it, and so its settings stay raw.
    std::intptr_t peer_ = -1;
    std::string path_;
    // What a platform keeps to wait on the line and to read and write it (Windows: its
    // overlapped requests); nothing on POSIX.
    struct Io;
    std::unique_ptr<Io> io_;
};

}  // namespace ncferry::sim
