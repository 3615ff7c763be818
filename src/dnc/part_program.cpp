#include "dnc/part_program.h"

#include <algorithm>
#include <cstring>

namespace ncferry::dnc {

bool PartProgramFile::Open(const std::string& path) {
    Close();
    return file_.Open(path);
}

void PartProgramFile::Close() {
    file_.Close();
    aheadStart_ = aheadEnd_ = 0;
    taken_ = 0;
    failed_ = false;
    changed_ = false;
}

long PartProgramFile::Read(std::span<std::uint8_t> into) {
    // Fills the whole block unless the file ends, so blocks are cut at 246 bytes exactly.
    if (failed_) return -1;
    if (!ahead_) ahead_ = std::make_unique<std::uint8_t[]>(kReadAhead);
    std::size_t done = 0;
    while (done < into.size()) {
        if (aheadStart_ == aheadEnd_) {
            const std::ptrdiff_t n = file_.Read(ahead_.get(), kReadAhead);
            // Written to since the open: what was read may be of either version. An end before
            // the size the NC was told of is a change too, whatever the time stamps say.
            if (n >= 0 && (file_.Changed() || (n == 0 && taken_ < file_.Size()))) changed_ = true;
            if (n < 0 || changed_) {
                // A block the error cut short is not sent in part.
                failed_ = true;
                return -1;
            }
            if (n == 0) break;
            taken_ += n;
            aheadStart_ = 0;
            aheadEnd_ = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(into.size() - done, aheadEnd_ - aheadStart_);
        std::memcpy(into.data() + done, ahead_.get() + aheadStart_, take);
        aheadStart_ += take;
        done += take;
    }
    return static_cast<long>(done);
}

}  // namespace ncferry::dnc
