// The transfer loops of the window and the command-line tool: reading an NC file block by
// block, and writing a local file or a text in 246-byte blocks. Progress, the stop request
// and where the data goes are callbacks, so each front end only wires them up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fileservice/blocks.h"
#include "fileservice/file_service.h"

namespace ncferry::fileservice {

struct TransferEvents {
    // Once the header block went through: the number of data blocks and of bytes.
    std::function<void(std::int32_t blockCount, std::uint32_t totalSize)> started;
    // Polled once before each data block; true sends the abort block in its place.
    std::function<bool()> stopRequested;
    // After each data block (the abort block included) went through.
    std::function<void(std::int32_t blocksDone)> blockDone;
    // Polled after a failed exchange: true when a stop request cut that exchange short (the
    // tool's Ctrl-C lowers the retry count under it). The abort block then goes out and the
    // transfer ends as stopped, rather than as the failure of the exchange it cut short.
    std::function<bool()> interrupted;
    // A read's size as the caller knows it (from a listing). A header that announces another
    // is not this file as listed: it changed meanwhile, or the NC answered something else.
    // The read then ends with the abort block in place of its first data block.
    std::optional<std::uint32_t> knownSize;
};

struct TransferResult {
    ResultCode code = protocol::result::kOk;  // of the exchange that ended the transfer
    bool stopped = false;                     // the abort block went out on a stop request
    bool cutShort = false;                    // ... after a stop cut an exchange short
    std::string localError;                   // the local side failed; empty when it did not
    std::int32_t blockCount = 0;
    std::uint32_t totalSize = 0;
    std::uint64_t bytes = 0;  // content bytes of the numbered blocks, abort block excluded
    std::string sha256;       // of a write's bytes, lowercase hex, once all blocks went out
    bool sizeMismatch = false;  // the header contradicted TransferEvents::knownSize

    // Ended without a failure or a stop, and exactly the announced bytes went through: a
    // read that brought another number of bytes than its header said did not get the file,
    // whatever the codes say (a reply that came too late from an earlier transfer can be
    // taken for a block of this one, and the protocol carries nothing to tell them apart).
    bool Complete() const {
        return code == protocol::result::kOk && !stopped && !sizeMismatch &&
               localError.empty() && bytes == totalSize;
    }
};

// Gets each data block as it arrives: the block number asked for (kAbortBlockNumber for the
// reply to a stop), every data byte, and BlockBuffer as the window's text. Returning false
// marks a local failure; the read then stops with the abort block.
using BlockSink = std::function<bool(std::int32_t blockNumber, std::span<const std::uint8_t> data,
                                     const BlockBuffer& text)>;

// Reads `remotePath` from the NC.
TransferResult ReadRemoteFile(FileService& service, std::uint8_t deviceId,
                              std::string_view remotePath, const BlockSink& sink,
                              const TransferEvents& events = {});

// Sends the local file at `localPath` under `remoteName`. On a stop the next piece of the file
// goes out as the abort block. A file that cannot be opened, is not a regular file or is
// too large for the NC's 32-bit size is refused before anything is sent.
TransferResult WriteLocalFile(FileService& service, std::uint8_t deviceId,
                              std::string_view remoteName, const std::string& localPath,
                              const TransferEvents& events = {});

// Sends `text` under `remoteName`. On a stop the abort block carries zeros, as many as the
// block before it carried (none when it would be the first block).
TransferResult WriteText(FileService& service, std::uint8_t deviceId, std::string_view remoteName,
                         std::span<const std::uint8_t> text, const TransferEvents& events = {});

}  // namespace ncferry::fileservice
