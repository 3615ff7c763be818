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

bool HeaderHoldsTogether(std::int32_t blockCount, std::uint32_t totalSize) {
    // BlockCount 0 or below reads nothing more; TotalSize then has nothing to say.
    if (blockCount <= 0) return true;
    // Blocks may be shorter than 246 bytes (a line or a few records a block), but each brings
    // at least one byte and at most 246: a count no size can fill would read block after empty
    // block, perhaps billions of them.
    return static_cast<std::uint64_t>(blockCount) <= totalSize &&
           totalSize <= static_cast<std::uint64_t>(blockCount) * kBlockDataSize;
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
    const auto blockCount = static_cast<std::int32_t>(FieldAt(message_.data(), 4));
    const std::uint32_t totalSize = FieldAt(message_.data(), 8);
    if (!HeaderHoldsTogether(blockCount, totalSize)) return result::kShortTransferHeader;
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

template <typename Take>
ResultCode FileService::ReadOpened(std::uint8_t deviceId, std::size_t limit,
                                   std::uint32_t& totalSize, Take&& take) {
    const auto blockCount = static_cast<std::int32_t>(FieldAt(message_.data(), 4));
    const std::uint32_t announced = FieldAt(message_.data(), 8);
    // A header that announces more data than the destination can take is refused at once
    // rather than read for hours.
    if (blockCount > 0 && announced > limit) return result::kDestinationFull;
    for (std::int32_t n = 1; n <= blockCount; ++n) {
        const ResultCode code = FetchBlock(deviceId, n);
        if (code != protocol::result::kOk) return code;
        const std::span<const std::uint8_t> data(message_.data() + kBlockNumberSize,
                                                 replyLength_ - kBlockNumberSize);
        if (!take(data)) return result::kDestinationFull;
    }
    totalSize = announced;
    return protocol::result::kOk;
}

ResultCode FileService::ReadBlocks(std::uint8_t deviceId, std::string_view text,
                                   std::span<std::uint8_t> destination, std::uint32_t& totalSize,
                                   std::size_t* received) {
    totalSize = 0;
    std::size_t written = 0;
    if (received) *received = 0;
    const ResultCode code = OpenRead(deviceId, text);
    if (code != protocol::result::kOk) return code;
    return ReadOpened(deviceId, destination.size(), totalSize,
                      [&](std::span<const std::uint8_t> data) {
                          if (data.size() > destination.size() - written) return false;
                          if (!data.empty()) {
                              std::memcpy(destination.data() + written, data.data(), data.size());
                          }
                          written += data.size();
                          if (received) *received = written;
                          return true;
                      });
}

ResultCode FileService::ReadBlocks(std::uint8_t deviceId, std::string_view text,
                                   std::vector<std::uint8_t>& destination, std::size_t limit,
                                   std::uint32_t& totalSize) {
    totalSize = 0;
    destination.clear();
    const ResultCode code = OpenRead(deviceId, text);
    if (code != protocol::result::kOk) return code;
    return ReadOpened(deviceId, limit, totalSize, [&](std::span<const std::uint8_t> data) {
        if (data.size() > limit - destination.size()) return false;
        destination.insert(destination.end(), data.begin(), data.end());
        return true;
    });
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
    // The NC promises nothing of a write reply's body, so nothing of it is read. That a reply
    // answers this block and no earlier one is the engine's and the link's business: no
    // request goes out while a reply to an earlier one may still come.
    const ResultCode code = engine_.DataExchange(deviceId, length, message_);
    if (code == protocol::result::kOk) replyLength_ = length;
    return code;
}

}  // namespace ncferry::fileservice
