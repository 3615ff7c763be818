// A part-program file opened for one DNC run, closed on every way out. It is read ahead in large
// pieces: a block is 246 bytes, and a system call per block would cost the stream a fifth of
// its rate. A file written to while it is sent fails the next read: the NC must not get the
// start of one program and the rest of another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Bytes read (0 at the end), or -1 on a read error or when the file changed since it was
    // opened (ChangedWhileRead() then tells).
    long Read(std::span<std::uint8_t> into);
    bool ChangedWhileRead() const { return changed_; }

    // Bytes read from the file at a time.
    static constexpr std::size_t kReadAhead = 64 * 1024;

private:
    fileservice::LocalFile file_;
    std::unique_ptr<std::uint8_t[]> ahead_;
    std::size_t aheadStart_ = 0;
    std::size_t aheadEnd_ = 0;
    std::int64_t taken_ = 0;  // bytes read from the file
    bool failed_ = false;
    bool changed_ = false;
};

}  // namespace ncferry::dnc
