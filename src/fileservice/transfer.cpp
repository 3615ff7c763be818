#include "fileservice/transfer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "fileservice/local_file.h"
#include "fileservice/sha256.h"

namespace ncferry::fileservice {

namespace {

using Piece = std::array<std::uint8_t, kBlockDataSize>;
// Fills the zeroed piece for block `i` (or the abort block when `abort`); the number of bytes,
// or nothing when the local side failed (with the reason in `error`).
using FillFn = std::function<std::optional<std::size_t>(std::int64_t i, bool abort, Piece& piece,
                                                        std::string& error)>;

bool StopRequested(const TransferEvents& events) {
    return events.stopRequested && events.stopRequested();
}

bool Interrupted(const TransferEvents& events) {
    return events.interrupted && events.interrupted();
}

// A stop cut the exchange under way short: the NC is told the transfer ends.
void EndCutShort(TransferResult& r, ResultCode abortCode) {
    r.code = abortCode;
    r.stopped = true;
    r.cutShort = true;
}

TransferResult WriteBlocks(FileService& service, std::uint8_t deviceId, std::string_view remoteName,
                           std::int32_t size, const FillFn& fill, const TransferEvents& events) {
    TransferResult r;
    r.totalSize = static_cast<std::uint32_t>(size);
    r.blockCount = BlockCountOf(size);
    r.code = service.WriteBlock(deviceId, remoteName, size, 0, {});
    if (r.code != protocol::result::kOk) {
        if (Interrupted(events))
            EndCutShort(r, service.WriteBlock(deviceId, remoteName, size, kAbortBlockNumber, {}));
        return r;
    }
    if (events.started) events.started(r.blockCount, r.totalSize);

    Piece piece;
    Sha256 hash;
    for (std::int64_t i = 1; i <= r.blockCount; ++i) {
        piece.fill(0);
        const bool abort = StopRequested(events);
        const auto n = fill(i, abort, piece, r.localError);
        if (!n) {
            // The NC is told the transfer ends rather than left waiting for the rest.
            r.code = service.WriteBlock(deviceId, remoteName, size, kAbortBlockNumber, {});
            return r;
        }
        const auto number = abort ? kAbortBlockNumber : static_cast<std::int32_t>(i);
        r.code = service.WriteBlock(deviceId, remoteName, size, number, {piece.data(), *n});
        if (r.code != protocol::result::kOk) {
            if (!abort && Interrupted(events))
                EndCutShort(r, service.WriteBlock(deviceId, remoteName, size, kAbortBlockNumber, {}));
            return r;
        }
        if (events.blockDone) events.blockDone(static_cast<std::int32_t>(i));
        if (abort) {
            r.stopped = true;
            return r;
        }
        r.bytes += *n;
        hash.Update({piece.data(), *n});
    }
    r.sha256 = hash.Hex();
    return r;
}

// Hands out a local file in pieces, reading it in large chunks so a block costs no system
// call of its own.
class PieceReader {
  public:
    explicit PieceReader(LocalFile& file) : file_(file), chunk_(kChunkSize) {}

    // Up to piece.size() bytes; fewer only at the end of the file; nothing on a read error.
    std::optional<std::size_t> Next(Piece& piece) {
        std::size_t got = 0;
        while (got < piece.size()) {
            if (at_ == end_ && !Refill()) {
                if (failed_) return std::nullopt;
                break;
            }
            const std::size_t n = std::min(piece.size() - got, end_ - at_);
            std::memcpy(piece.data() + got, chunk_.data() + at_, n);
            at_ += n;
            got += n;
        }
        return got;
    }

    // True when the file changed since it was opened, found before a piece was read.
    bool ChangedWhileRead() const { return changed_; }

  private:
    static constexpr std::size_t kChunkSize = 64 * 1024;

    bool Refill() {
        // Whatever was read before is one version of the file; the next chunk must be too. One
        // look per chunk, not per block, so a block costs no system call of its own.
        if (file_.Changed()) {
            changed_ = failed_ = true;
            return false;
        }
        const std::ptrdiff_t n = file_.Read(chunk_.data(), chunk_.size());
        failed_ = n < 0;
        at_ = 0;
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        return n > 0;
    }

    LocalFile& file_;
    std::vector<std::uint8_t> chunk_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
    bool changed_ = false;
};

}  // namespace

TransferResult ReadRemoteFile(FileService& service, std::uint8_t deviceId,
                              std::string_view remotePath, const BlockSink& sink,
                              const TransferEvents& events) {
    TransferResult r;
    BlockBuffer text{};
    BlockStep step;
    const auto abortRead = [&] {
        step.blockNumber = kAbortBlockNumber;
        EndCutShort(r, service.ReadBlockStep(deviceId, remotePath, text, step));
    };
    r.code = service.ReadBlockStep(deviceId, remotePath, text, step);
    if (r.code != protocol::result::kOk) {
        if (Interrupted(events)) abortRead();
        return r;
    }
    r.blockCount = step.blockCount;
    r.totalSize = step.totalSize;
    if (events.knownSize && *events.knownSize != r.totalSize) {
        r.sizeMismatch = true;
        if (r.blockCount > 0) {
            step.blockNumber = kAbortBlockNumber;
            r.code = service.ReadBlockStep(deviceId, remotePath, text, step);
        }
        return r;
    }
    if (events.started) events.started(r.blockCount, r.totalSize);

    bool sinkFailed = false;
    for (std::int64_t i = 1; i <= r.blockCount; ++i) {
        const bool abort = sinkFailed || StopRequested(events);
        step.blockNumber = abort ? kAbortBlockNumber : static_cast<std::int32_t>(i);
        r.code = service.ReadBlockStep(deviceId, remotePath, text, step);
        if (r.code != protocol::result::kOk) {
            if (!abort && Interrupted(events)) abortRead();
            return r;
        }
        const auto data = service.BlockData();
        if (!abort) {
            r.bytes += data.size();
            if (sink && !sink(static_cast<std::int32_t>(i), data, text)) sinkFailed = true;
        } else if (!sinkFailed && sink) {
            // The window shows what the NC answered to the stop as well.
            sink(kAbortBlockNumber, data, text);
        }
        if (events.blockDone) events.blockDone(static_cast<std::int32_t>(i));
        if (abort) {
            r.stopped = !sinkFailed;
            break;
        }
    }
    if (sinkFailed) r.localError = "the received data could not be stored";
    return r;
}

TransferResult WriteLocalFile(FileService& service, std::uint8_t deviceId,
                              std::string_view remoteName, const std::string& localPath,
                              const TransferEvents& events) {
    TransferResult r;
    LocalFile file;
    if (!file.Open(localPath)) {
        r.localError = localPath + ": " + file.Error();
        return r;
    }
    if (file.Size() > std::numeric_limits<std::int32_t>::max()) {
        r.localError = localPath + ": larger than the 2 GiB an NC transfer can announce";
        return r;
    }
    const auto size = static_cast<std::int32_t>(file.Size());
    PieceReader reader(file);
    std::uint64_t left = static_cast<std::uint64_t>(size);
    // Exactly the announced bytes go out. A file that is written to meanwhile (it grows,
    // shrinks or is rewritten) would reach the NC as neither its old nor its new content: the
    // NC gets the abort block instead.
    const std::string changedText = localPath + ": changed while it was sent";
    FillFn fill = [&](std::int64_t, bool, Piece& piece,
                      std::string& error) -> std::optional<std::size_t> {
        auto n = reader.Next(piece);
        if (!n) {
            error = reader.ChangedWhileRead() ? changedText : localPath + ": " + file.Error();
            return n;
        }
        *n = static_cast<std::size_t>(std::min<std::uint64_t>(*n, left));
        left -= *n;
        return n;
    };
    r = WriteBlocks(service, deviceId, remoteName, size, fill, events);
    // A change during the last block's exchange, or bytes missing at the end.
    if (r.code == protocol::result::kOk && !r.stopped && r.localError.empty() &&
        (r.bytes != r.totalSize || file.Changed())) {
        r.localError = changedText;
    }
    return r;
}

TransferResult WriteText(FileService& service, std::uint8_t deviceId, std::string_view remoteName,
                         std::span<const std::uint8_t> text, const TransferEvents& events) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        TransferResult r;
        r.localError = "the text is larger than the 2 GiB an NC transfer can announce";
        return r;
    }
    FillFn fill = [&](std::int64_t i, bool abort, Piece& piece,
                      std::string&) -> std::optional<std::size_t> {
        if (abort) return i == 1 ? 0 : kBlockDataSize;  // zeros: the piece is already cleared
        const auto from = static_cast<std::size_t>(i - 1) * kBlockDataSize;
        const auto n = std::min(kBlockDataSize, text.size() - from);
        std::memcpy(piece.data(), text.data() + from, n);
        return n;
    };
    return WriteBlocks(service, deviceId, remoteName, static_cast<std::int32_t>(text.size()), fill,
                       events);
}

}  // namespace ncferry::fileservice
