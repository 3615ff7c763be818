#include "dnc/run_progress.h"

#include <algorithm>
#include <cstdio>

namespace ncferry::dnc {

namespace {
constexpr std::size_t kReadSize = 64 * 1024;
}  // namespace

bool ProgramLines::Open(const std::string& path) {
    // Kept so that LineAt can open the file again from its start.
    path_ = path;
    open_ = file_.Open(path);
    size_ = file_.Size();
    buffer_.resize(kReadSize);
    at_ = have_ = 0;
    pos_ = ends_ = 0;
    pendingCr_ = false;
    last_ = '\n';
    return open_;
}

bool ProgramLines::Peek(char& c) {
    // Refills only when the buffer is used up; the byte stays in place until Take moves past it.
    if (at_ == have_) {
        const std::ptrdiff_t n = file_.Read(buffer_.data(), buffer_.size());
        if (n <= 0) return false;
        at_ = 0;
        have_ = static_cast<std::size_t>(n);
    }
    c = static_cast<char>(buffer_[at_]);
    return true;
}

void ProgramLines::TakeRun(std::size_t n) {
    // A CR ends a line once the byte after it is taken (a CR LF ends one), an LF not behind a
    // CR ends one. Counted over the run at once, in loops without branches, as the window
    // asks for the line ten times a second and a run covers a few thousand blocks' bytes.
    const std::uint8_t* p = buffer_.data() + at_;
    // 32 bits hold a run's counts (it is within the 64 KiB buffer) and keep the loops narrow.
    std::uint32_t crs = 0;
    std::uint32_t lfs = 0;
    std::uint32_t crLfs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crs += p[i] == '\r';
        lfs += p[i] == '\n';
    }
    for (std::size_t i = 1; i < n; ++i) crLfs += (p[i - 1] == '\r') & (p[i] == '\n');
    std::int64_t ends = std::int64_t{crs} + lfs - crLfs;
    if (pendingCr_) ends += p[0] == '\n' ? 0 : 1;
    pendingCr_ = p[n - 1] == '\r';
    ends_ += ends - (pendingCr_ ? 1 : 0);
    last_ = static_cast<char>(p[n - 1]);
    at_ += n;
    pos_ += static_cast<std::int64_t>(n);
}

std::int64_t ProgramLines::LineAt(std::int64_t offset) {
    if (!open_) return 0;
    if (offset < pos_ && !Open(path_)) return 0;
    char c = 0;
    while (pos_ < offset && pos_ < size_ && Peek(c)) {
        TakeRun(static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(have_ - at_), offset - pos_)));
    }
    if (offset >= size_ || !Peek(c)) {
        // Past the end: the number of lines + 1, as there is nothing left to send.
        const bool openLine = pos_ > 0 && last_ != '\r' && last_ != '\n';
        return ends_ + (pendingCr_ ? 1 : 0) + (openLine ? 1 : 0) + 1;
    }
    // A CR just before the offset ends its line unless the offset's byte is its LF.
    if (pendingCr_ && c != '\n') return ends_ + 2;
    return ends_ + 1;
}

std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 12345 only at i = 2.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string ElapsedText(std::int64_t ms) {
    // Rounded down to whole seconds: 3,723,999 ms is 3,723 s, shown as 1:02:03.
    const std::int64_t s = ms < 0 ? 0 : ms / 1000;
    char text[48];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    }
    return text;
}

std::string DncProgressText(std::int64_t blocks, std::int64_t bytes, std::int64_t line,
                            std::int64_t elapsedMs) {
    std::string text = "DNC: " + Grouped(blocks) + (blocks == 1 ? " block, " : " blocks, ") +
                       Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (line > 0) text += ", line " + Grouped(line);
    return text + ", " + ElapsedText(elapsedMs);
}

std::string DncAlarmText(Stall kind, std::int64_t afterMs, std::int64_t line) {
    std::string text = std::string(StallText(kind)) + " (" + Grouped(afterMs / 1000) + " s)";
    if (line > 0) text += ", at line " + Grouped(line);
    return text;
}

std::string DncStoppedAtText(std::int64_t line, protocol::ResultCode code) {
    std::string text = "DNC run stopped by the operator";
    if (line > 0) text += " at line " + Grouped(line);
    if (code != 0) text += "; the NC did not answer the stop: " + protocol::ResultText(code);
    return text;
}

}  // namespace ncferry::dnc
