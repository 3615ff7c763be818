#include "fileservice/file_service.h"

#include <algorithm>
#include <cstring>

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

ResultCode FileService::FirstRequest(std::uint8_t deviceId, std::string_view text) {
    replyLength_ = 0;
    if (text.size() > kMaxCommandText) return protocol::result::kRequestTooLong;
    std::uint16_t cursor = 0;
    PackBigEndian(message_.data(), 0, 4, cursor);
    if (!text.empty()) std::memcpy(message_.data() + cursor, text.data(), text.size());
    std::uint16_t length = static_cast<std::uint16_t>(cursor + text.size());
    const ResultCode code = engine_.CommandExchange(deviceId, length, message_);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

ResultCode FileService::SendCommand(std::uint8_t deviceId, std::string_view text) {
    return FirstRequest(deviceId, text);
}

ResultCode FileService::OpenRead(std::uint8_t deviceId, std::string_view text) {
    // The header echoes block 0 and carries BlockCount and TotalSize. Anything else is a late
    // reply to an earlier request: taking it would read the wrong number of blocks, so the
    // read is opened again, at most as often as the engine would retry.
    const std::int32_t asks = std::max<std::int32_t>(engine_.RetryCount(), 0);
    for (std::int32_t ask = 0;; ++ask) {
        const ResultCode code = FirstRequest(deviceId, text);
        if (code != protocol::result::kOk) return code;
        if (replyLength_ >= kTransferHeaderSize && FieldAt(message_.data(), 0) == 0) return code;
        if (ask >= asks) return result::kShortTransferHeader;
    }
}

ResultCode FileService::FetchBlock(std::uint8_t deviceId, std::int32_t n) {
    replyLength_ = 0;
    // The NC echoes the number of the block it answers. A reply with another echo (one that
    // came late, or twice) is not this block: it is dropped and the block asked for again, at
    // most as often as the engine would retry. The abort block is not checked.
    const std::int32_t asks = std::max<std::int32_t>(engine_.RetryCount(), 0);
    for (std::int32_t ask = 0;; ++ask) {
        std::uint16_t cursor = 0;
        PackBigEndian(message_.data(), n, 4, cursor);
        std::uint16_t length = cursor;
        const ResultCode code = engine_.CommandExchange(deviceId, length, message_);
        if (code != protocol::result::kOk) return code;
        const bool matches = length >= kBlockNumberSize &&
                             static_cast<std::int32_t>(FieldAt(message_.data(), 0)) == n;
        if (matches || n == kAbortBlockNumber) {
            replyLength_ = length;
            return protocol::result::kOk;
        }
        if (ask >= asks) return result::kBlockNumberMismatch;
    }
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
    const ResultCode code = engine_.DataExchange(deviceId, length, message_);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

}  // namespace ncferry::fileservice
