// A part-program file opened for one DNC run, closed on every way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fileservice/local_file.h"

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
    bool IsOpen() const { return file_.IsOpen(); }
    std::int64_t Size() const { return file_.Size(); }
    // Bytes read (0 at the end), or -1 on a read error.
    long Read(std::span<std::uint8_t> into);

private:
    fileservice::LocalFile file_;
};

}  // namespace ncferry::dnc
