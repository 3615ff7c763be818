#include "fileservice/file_service.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "protocol/codec.h"

namespace ncferry::fileservice {

namespace {

using protocol::PackBigEndian;
using protocol::UnpackBigEndian;

std::uint32_t FieldAt(const std::uint8_t* body, std::uint16_t offset) {
    std::uint32_t value = 0;
    UnpackBigEndian(body, value, 4, offset);
    return value;
}

}  // namespace

ResultCode FileService::FirstRequest(std::uint8_t deviceId, std::string_view text,
                                     const protocol::EchoCheck* echo) {
    replyLength_ = 0;
    if (text.size() > kMaxCommandText) return protocol::result::kRequestTooLong;
    std::uint16_t cursor = 0;
    PackBigEndian(message_.data(), 0, 4, cursor);
    if (!text.empty()) std::memcpy(message_.data() + cursor, text.data(), text.size());
    std::uint16_t length = static_cast<std::uint16_t>(cursor + text.size());
    const ResultCode code = engine_.CommandExchange(deviceId, length, message_, echo);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

ResultCode FileService::SendCommand(std::uint8_t deviceId, std::string_view text) {
    return FirstRequest(deviceId, text, nullptr);
}

ResultCode FileService::OpenRead(std::uint8_t deviceId, std::string_view text) {
    // The header echoes block 0 (the engine skips replies that echo another block) and
    // carries BlockCount and TotalSize. A reply too short for them is asked again, at most as
    // often as the engine would retry.
    static constexpr protocol::EchoCheck kHeaderEcho{0, true};
    const std::int32_t asks = std::max<std::int32_t>(engine_.RetryCount(), 0);
    for (std::int32_t ask = 0;; ++ask) {
        const ResultCode code = FirstRequest(deviceId, text, &kHeaderEcho);
        if (code != protocol::result::kOk) return code;
        if (replyLength_ >= kTransferHeaderSize) break;
        if (ask >= asks) return result::kShortTransferHeader;
    }
    // A header that contradicts itself would read a wrong number of blocks, maybe billions.
    const auto blockCount = static_cast<std::int32_t>(FieldAt(message_.data(), 4));
    const std::uint32_t totalSize = FieldAt(message_.data(), 8);
    if (totalSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        blockCount != BlockCountOf(static_cast<std::int32_t>(totalSize))) {
        return result::kShortTransferHeader;
    }
    return protocol::result::kOk;
}

ResultCode FileService::FetchBlock(std::uint8_t deviceId, std::int32_t n) {
    replyLength_ = 0;
    // The NC echoes the number of the block it answers; the engine skips replies with another
    // echo (late or repeated ones). The abort block is not checked.
    std::uint16_t cursor = 0;
    PackBigEndian(message_.data(), n, 4, cursor);
    std::uint16_t length = cursor;
    const protocol::EchoCheck echo{static_cast<std::uint32_t>(n), true};
    const ResultCode code = engine_.CommandExchange(deviceId, length, message_,
                                                    n == kAbortBlockNumber ? nullptr : &echo);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

ResultCode FileService::ReadBlocks(std::uint8_t deviceId, std::string_view text,
                                   std::span<std::uint8_t> destination, std::uint32_t& totalSize,
                                   std::size_t* received) {
    totalSize = 0;
    std::size_t written = 0;
    if (received) *received = 0;

    ResultCode code = OpenRead(deviceId, text);
    if (code != protocol::result::kOk) return code;
    const auto blockCount = static_cast<std::int32_t>(FieldAt(message_.data(), 4));
    const std::uint32_t announced = FieldAt(message_.data(), 8);
    // A header that announces more data, or more blocks, than the destination can take is
    // refused at once rather than read for hours block by empty block.
    if (announced > destination.size() ||
        (blockCount > 0 && static_cast<std::uint32_t>(blockCount) > destination.size())) {
        return result::kDestinationFull;
    }

    for (std::int32_t n = 1; n <= blockCount; ++n) {
        code = FetchBlock(deviceId, n);
        if (code != protocol::result::kOk) return code;
        const std::size_t size = replyLength_ - kBlockNumberSize;
        if (size > destination.size() - written) return result::kDestinationFull;
        if (size > 0) {
            std::memcpy(destination.data() + written, message_.data() + kBlockNumberSize, size);
        }
        written += size;
        if (received) *received = written;
    }
    totalSize = announced;
    return protocol::result::kOk;
}

ResultCode FileService::ReadBlockStep(std::uint8_t deviceId, std::string_view text,
                                      BlockBuffer& block, BlockStep& step) {
    if (step.blockNumber < 0) return protocol::result::kOk;

    if (step.blockNumber == 0) {
        const ResultCode code = OpenRead(deviceId, text);
        if (code != protocol::result::kOk) return code;
        step.blockNumber = static_cast<std::int32_t>(FieldAt(message_.data(), 0));
        step.blockCount = static_cast<std::int32_t>(FieldAt(message_.data(), 4));
        step.totalSize = FieldAt(message_.data(), 8);
        step.length = replyLength_;
        return protocol::result::kOk;
    }

    blockDataLength_ = 0;
    const ResultCode code = FetchBlock(deviceId, step.blockNumber);
    if (code != protocol::result::kOk) return code;
    // Only the abort block's reply may be too short to hold an echo.
    const bool hasEcho = replyLength_ >= kBlockNumberSize;
    if (hasEcho) step.blockNumber = static_cast<std::int32_t>(FieldAt(message_.data(), 0));
    step.length = replyLength_;
    blockDataLength_ = hasEcho ? static_cast<std::uint16_t>(replyLength_ - kBlockNumberSize) : 0;
    block.fill('\0');
    // Never more than 246 bytes, so the text always ends in a zero.
    std::memcpy(block.data(), message_.data() + kBlockNumberSize,
                std::min<std::size_t>(blockDataLength_, kBlockDataSize));
    return protocol::result::kOk;
}

std::span<const std::uint8_t> FileService::BlockData() const {
    return {message_.data() + kBlockNumberSize, blockDataLength_};
}

ResultCode FileService::WriteBlock(std::uint8_t deviceId, std::string_view name,
                                   std::int32_t totalSize, std::int32_t blockNumber,
                                   std::span<const std::uint8_t> data) {
    replyLength_ = 0;
    if (blockNumber < 0) return protocol::result::kOk;
    std::uint16_t cursor = 0;
    std::uint16_t length = 0;
    if (blockNumber == 0) {
        if (name.size() > kMaxHeaderName) return protocol::result::kRequestTooLong;
        PackBigEndian(message_.data(), 0, 4, cursor);
        PackBigEndian(message_.data(), BlockCountOf(totalSize), 4, cursor);
        PackBigEndian(message_.data(), totalSize, 4, cursor);
        if (!name.empty()) std::memcpy(message_.data() + cursor, name.data(), name.size());
        length = static_cast<std::uint16_t>(cursor + name.size());
    } else {
        if (data.size() > kMaxCommandText) return protocol::result::kRequestTooLong;
        if (!data.empty())
            std::memcpy(message_.data() + kBlockNumberSize, data.data(), data.size());
        PackBigEndian(message_.data(), blockNumber, 4, cursor);
        length = static_cast<std::uint16_t>(cursor + data.size());
    }
    // A reply that holds a block number must echo this one: a late acknowledgement of an
    // earlier block would count a refused block as sent. An empty reply is taken as it is.
    // The abort block is not checked.
    const protocol::EchoCheck echo{static_cast<std::uint32_t>(blockNumber), false};
    const ResultCode code = engine_.DataExchange(deviceId, length, message_,
                                                 blockNumber == kAbortBlockNumber ? nullptr : &echo);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

}  // namespace ncferry::fileservice
