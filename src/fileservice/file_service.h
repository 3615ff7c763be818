// The remote file service on top of the transaction engine: commands, block reads and block
// writes, all built in the one MessageBuffer this object owns.
//
// One instance serves the application (the window and the DNC stream share it, as they share
// the engine); like the engine it takes no locks, so exchanges must not overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fileservice/blocks.h"
#include "fileservice/result_codes.h"
#include "protocol/engine.h"

namespace ncferry::fileservice {

// The caller's variables of a step-by-step block read, kept from call to call.
struct BlockStep {
    std::int32_t blockCount = 0;
    std::uint32_t totalSize = 0;
    // Set by the caller before each call (0 first, then 1.., or kAbortBlockNumber); holds the
    // NC's echo afterwards.
    std::int32_t blockNumber = 0;
    std::int32_t length = 0;  // reply body length of the last call
};

class FileService {
  public:
    explicit FileService(protocol::TransactionEngine& engine) : engine_(engine) {}
    FileService(const FileService&) = delete;
    FileService& operator=(const FileService&) = delete;

    // BlockNumber 0 and the text through CommandExchange; the reply body is not looked at.
    // A text over 1,020 bytes gives 3 and sends nothing.
    ResultCode SendCommand(std::uint8_t deviceId, std::string_view text);

    // The whole block read of `text` into `destination`, block after block from its start.
    // `totalSize` is 0 until every block has arrived, then the header's TotalSize; `received`
    // (when given) counts the bytes written into `destination`. Data that would run past the
    // destination ends the read with kDestinationFull, the blocks that fit kept; so does a
    // header announcing more bytes, or more blocks, than the destination holds.
    ResultCode ReadBlocks(std::uint8_t deviceId, std::string_view text,
                          std::span<std::uint8_t> destination, std::uint32_t& totalSize,
                          std::size_t* received = nullptr);
    // The same into `destination` as it grows, for reads of any length the NC announces up to
    // `limit` bytes (a header announcing more, or blocks bringing more, ends the read with
    // kDestinationFull). `destination` holds what arrived.
    ResultCode ReadBlocks(std::uint8_t deviceId, std::string_view text,
                          std::vector<std::uint8_t>& destination, std::size_t limit,
                          std::uint32_t& totalSize);

    // One request of a block read: the first request (step.blockNumber 0, with `text`), data
    // block n, or the abort block; a negative number sends nothing. After a data block,
    // `block` holds its first 246 data bytes and zeros behind them, and BlockData() all of
    // them. On failure `step` and `block` keep what they held.
    ResultCode ReadBlockStep(std::uint8_t deviceId, std::string_view text, BlockBuffer& block,
                             BlockStep& step);

    // One block of a write: the header (block 0: name and total size) or data block k (or
    // kAbortBlockNumber) with `data`; a negative number sends nothing. A name over 1,012
    // bytes or data over 1,020 bytes gives 3 and sends nothing.
    ResultCode WriteBlock(std::uint8_t deviceId, std::string_view name, std::int32_t totalSize,
                          std::int32_t blockNumber, std::span<const std::uint8_t> data);

    // The data bytes of the last block that ReadBlockStep took; valid until the next exchange.
    std::span<const std::uint8_t> BlockData() const;
    // The reply body of the last successful exchange (the DNC stream reads its state bytes
    // from the reply to a write); valid until the next exchange.
    std::span<const std::uint8_t> Reply() const { return {message_.data(), replyLength_}; }

    protocol::TransactionEngine& Engine() { return engine_; }

  private:
    // Asks for data block n; replies that echo another block are skipped by the engine.
    ResultCode FetchBlock(std::uint8_t deviceId, std::int32_t n);
    ResultCode FirstRequest(std::uint8_t deviceId, std::string_view text,
                            const protocol::EchoCheck* echo);
    // The first request of a block read, until its reply is a transfer header whose
    // BlockCount fits its TotalSize (else kShortTransferHeader).
    ResultCode OpenRead(std::uint8_t deviceId, std::string_view text);
    // Every data block of the read that OpenRead opened, each handed to `take` (false ends the
    // read with kDestinationFull); the header's TotalSize once all arrived.
    template <typename Take>
    ResultCode ReadOpened(std::uint8_t deviceId, std::size_t limit, std::uint32_t& totalSize,
                          Take&& take);

    protocol::TransactionEngine& engine_;
    std::array<std::uint8_t, protocol::kMaxBodyLength> message_{};  // MessageBuffer
    std::uint16_t replyLength_ = 0;
    std::uint16_t blockDataLength_ = 0;  // of the last ReadBlockStep data block
};

}  // namespace ncferry::fileservice
