// How the NC shapes what the workstation may not rely on: the body of a write's reply, the
// echo of the DNC header and of the stream's last block, how a read is cut into blocks and the
// count a read of nothing announces. Real NCs differ here; the defaults are the friendliest.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/block_layout.h"

namespace ncferry::sim {

// The normal reply to a write's header and data blocks.
enum class WriteReplyKind : std::uint8_t {
    Echo,   // the block number
    Empty,  // no body at all
    Zeros,  // four zero bytes, whatever the block
    Text,   // a body of the NC's own that is no block number: kWriteReplyText
};
inline constexpr std::uint8_t kWriteReplyText[] = {'O', 'K', '\r', '\n', 0, 0};

// The normal reply to the DNC stream's header.
enum class DncHeaderReplyKind : std::uint8_t {
    Echo,   // block number 0
    Other,  // four 0xFF bytes, then the state record
};

// How a read's data is cut into blocks.
struct BlockCut {
    enum class Kind : std::uint8_t {
        Fixed,  // `size` bytes a block, the last one shorter
        Lines,  // one line a block, through its LF; a line longer than a block is cut
        Sizes,  // block n holds sizes[n-1] bytes; data beyond them goes in full blocks
    };
    Kind kind = Kind::Fixed;
    std::uint32_t size = kBlockDataSize;  // 1..246
    std::vector<std::uint32_t> sizes;     // each 1..246

    static BlockCut Fixed(std::uint32_t size) { return {Kind::Fixed, size, {}}; }
};

struct ReplyStyle {
    WriteReplyKind writeReply = WriteReplyKind::Echo;
    DncHeaderReplyKind dncHeaderReply = DncHeaderReplyKind::Echo;
    // The block number the reply to the stream's last block carries instead of its own.
    std::optional<std::uint32_t> dncLastEcho;
    BlockCut fileCut;
    BlockCut listingCut;
    BlockCut stateCut;
    // The BlockCount a read of nothing (an empty file or folder) announces; 0 or below.
    std::int32_t emptyCount = 0;
};

}  // namespace ncferry::sim
