// A part-program file opened for one DNC run, closed on every way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ncferry::dnc {

class PartProgramFile {
public:
    PartProgramFile() = default;
    PartProgramFile(const PartProgramFile&) = delete;
    PartProgramFile& operator=(const PartProgramFile&) = delete;
    ~PartProgramFile() { Close(); }

    // False when the file cannot be opened for reading or is not a regular file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    std::int64_t Size() const { return size_; }
    // Bytes read (0 at the end), or -1 on a read error.
    long Read(std::span<std::uint8_t> into);

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace ncferry::dnc
