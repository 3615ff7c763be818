#include "sim/line_assembler.h"

namespace ncferry::sim {

bool LineAssembler::Push(std::uint8_t byte) {
    if (byte == protocol::kFrameStart) {
        buffer_[0] = byte;
        length_ = 1;
        inLine_ = true;
        return false;
    }
    if (!inLine_) return false;
    if (length_ == buffer_.size()) {  // too long for any request: skip to the next ":"
        inLine_ = false;
        length_ = 0;
        return false;
    }
    buffer_[length_++] = byte;
    if (byte != protocol::kLf) return false;
    inLine_ = false;
    return true;
}

}  // namespace ncferry::sim
