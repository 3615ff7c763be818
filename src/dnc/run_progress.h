// What a DNC run shows while it streams: where in the operator's file the NC is (its line, as
// LineAtOffset counts it), the progress line and the stall alarm's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dnc/stall_watch.h"
#include "fileservice/local_file.h"
#include "protocol/result_code.h"

namespace ncferry::dnc {

// Follows a growing byte offset of a program file to the line it falls in, reading the file
// forward once instead of counting it from the start on every question.
class ProgramLines {
public:
    // False when the file cannot be read; LineAt then answers 0.
    bool Open(const std::string& path);
    // LineAtOffset of the file's bytes at `offset`. Cheap for offsets that grow; a smaller one
    // reads the file again from its start.
    std::int64_t LineAt(std::int64_t offset);

private:
    bool Peek(char& c);
    // Takes the next `n` bytes of the buffer (1 or more, all read).
    void TakeRun(std::size_t n);

    std::string path_;
    fileservice::LocalFile file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;    // next byte of buffer_
    std::size_t have_ = 0;  // bytes in buffer_
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;   // bytes of the file taken
    std::int64_t ends_ = 0;  // line ends complete within them
    bool pendingCr_ = false;  // the last byte taken is a CR that may begin a CR LF
    char last_ = '\n';
    bool open_ = false;
};

// "12,345": thousands grouped with commas.
std::string Grouped(std::int64_t n);
// "0:42", "12:05", "1:02:03".
std::string ElapsedText(std::int64_t ms);

// "DNC: 120 blocks, 29,520 bytes, line 1,204, 0:42" (no line part when `line` is 0).
std::string DncProgressText(std::int64_t blocks, std::int64_t bytes, std::int64_t line,
                            std::int64_t elapsedMs);

// "NC silent (30 s), at line 1,204" (no line part when `line` is 0).
std::string DncAlarmText(Stall kind, std::int64_t afterMs, std::int64_t line);

// Panel 1 after the operator's stop: "DNC run stopped by the operator at line 1,204", and when
// the stop's exchange failed, what the NC (not) answering said: "...; the NC did not answer the
// stop: 0xff,Overtime Error 代码5f".
std::string DncStoppedAtText(std::int64_t line, protocol::ResultCode code);

}  // namespace ncferry::dnc
