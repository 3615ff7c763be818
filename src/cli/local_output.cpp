#include "cli/local_output.h"

namespace ncferry::cli {

bool LocalOutput::Write(std::span<const std::uint8_t> data, std::string& error) {
    if (buffer_.size() + data.size() > kLocalOutputBuffer && !Flush(error)) return false;
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    return true;
}

}  // namespace ncferry::cli
