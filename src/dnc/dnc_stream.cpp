/*
 * Streams a part program to the NC over the file service, one block at a time. StreamDnc announces
 * the run with block 0, then reads the file forward and passes each piece to DncBlockExchange,
 * whose one buffer carries file bytes out and the NC's state bytes back. Those bytes update the
 * caller's state record, which decides between going on, offering the block again and ending the
 * run. QueryNCState fills such a record outside the stream.
 */
#include "dnc/dnc_stream.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fileservice/blocks.h"

namespace ncferry::dnc {

namespace {
using fileservice::kAbortBlockNumber;
using fileservice::kBlockDataSize;
}  // namespace

std::string AbnormalText(std::int32_t code) {
    char text[96];
    std::snprintf(text, sizeof text, "下位机出现异常状态 异常代码:%d", code);
    return text;
}

// `length` and `data` work both ways: the caller must set them again before a repeat, because a
// successful exchange replaces them with the reply's. On a failure they keep what was sent.
ResultCode DncBlockExchange(fileservice::FileService& service, std::uint8_t deviceId,
                            std::int32_t totalSize, std::int32_t blockNumber, std::int32_t& length,
                            std::span<std::uint8_t, kDncBlockBufferSize> data) {
    if (blockNumber < 0) return 0;
    if (blockNumber == 0) return service.WriteBlock(deviceId, kDncRunCommand, totalSize, 0, {});
    const auto size = static_cast<std::size_t>(std::max(length, 0));
    const ResultCode code = service.WriteBlock(deviceId, {}, totalSize, blockNumber,
                                               std::span<const std::uint8_t>(data.data(), size));
    if (code != 0) return code;
    const auto reply = service.Reply();
    // The state bytes start after the reply's first 4: a 10-byte reply gives length 6, a 3-byte
    // one gives -1, which copies nothing and reads as "no state".
    length = static_cast<std::int32_t>(reply.size()) - 4;
    if (length > 0) std::memcpy(data.data(), reply.data() + 4, static_cast<std::size_t>(length));
    return 0;
}

DncOutcome StreamDnc(fileservice::FileService& service, NCStateRecord& state,
                     std::uint8_t deviceId, PartProgramFile& file, const DncHooks& hooks,
                     const DncOptions& options) {
    DncOutcome out;
    // Checked before block 0 goes out, so an oversized file leaves the NC untouched; 2147483647
    // bytes still pass.
    if (file.Size() > std::numeric_limits<std::int32_t>::max()) {
        out.end = DncEnd::TooLarge;
        return out;
    }
    const auto totalSize = static_cast<std::int32_t>(file.Size());
    const std::int32_t blockCount = fileservice::BlockCountOf(totalSize);
    auto stop = [&] { return hooks.stopRequested && hooks.stopRequested(); };

    std::array<std::uint8_t, kDncBlockBufferSize> block{};
    std::array<std::uint8_t, kBlockDataSize> saved{};
    std::int32_t length = 0;

    out.code = DncBlockExchange(service, deviceId, totalSize, 0, length, block);
    if (out.code != 0) {
        out.end = DncEnd::ExchangeFailed;
        return out;
    }
    if (hooks.progressStart) hooks.progressStart(totalSize);

    for (std::int32_t k = 1; k <= blockCount; ++k) {
        std::memset(block.data(), 0, kBlockDataSize + 1);
        // The read below still runs, so the abort block carries the file's next bytes.
        if (stop()) k = kAbortBlockNumber;
        const long read = file.Read(std::span<std::uint8_t>(block.data(), kBlockDataSize));
        if (read < 0) {
            // Tell the NC the program ends here rather than leave it waiting for blocks.
            length = 0;
            DncBlockExchange(service, deviceId, totalSize, kAbortBlockNumber, length, block);
            out.end = DncEnd::ReadError;
            out.fileChanged = file.ChangedWhileRead();
            return out;
        }
        const auto m = static_cast<std::size_t>(read);
        // Replaced in place, so the length and the announced size still hold: "%12" goes out as
        // CR, "1", "2".
        if (k == 1 && m > 0 && block[0] == '%' && options.replaceLeadingPercent) block[0] = '\r';
        // The exchange overwrites `block` with the reply, so offers after a refusal are restored
        // from this copy.
        std::memcpy(saved.data(), block.data(), m);
        // Outside the attempt loop, so a refused block is echoed once.
        if (hooks.echo) {
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(block.data(), 0, m));
            const std::size_t textSize = end ? static_cast<std::size_t>(end - block.data()) : m;
            hooks.echo(std::string_view(reinterpret_cast<const char*>(block.data()), textSize));
        }

        if (k == kAbortBlockNumber) out.aborted = true;
        for (;;) {
            if (hooks.beforeAttempt) hooks.beforeAttempt();
            std::memcpy(block.data(), saved.data(), m);
            length = static_cast<std::int32_t>(m);
            out.code = DncBlockExchange(service, deviceId, totalSize, k, length, block);
            ++out.blocksSent;
            if (out.code != 0) {
                out.end = DncEnd::ExchangeFailed;
                return out;
            }
            // Nothing behind the echo, or the last block: taken without looking.
            if (length <= 0 || k == blockCount) break;
            state.Update(std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(length)));
            // Tested before readiness: an abnormal state ends the run even when the NC also asks
            // for the next block.
            if (state.AbnormalCode() != 0) {
                out.end = DncEnd::Abnormal;
                out.abnormalCode = state.AbnormalCode();
                return out;
            }
            if (state.NextBlockReady() != 0) break;
            if (stop()) {
                if (hooks.stoppedWhileRefused) hooks.stoppedWhileRefused();
                if (options.endWhenStoppedRefused) {
                    out.end = DncEnd::StoppedRefused;
                    return out;
                }
                // True only once the abort block itself has been refused; the first refusal after
                // a stop merely switches `k` below.
                if (k == kAbortBlockNumber && hooks.abandonRequested && hooks.abandonRequested()) {
                    out.end = DncEnd::Abandoned;
                    return out;
                }
                // The next attempt sends the same saved bytes under the abort number.
                k = kAbortBlockNumber;
                out.aborted = true;
            }
        }
        if (hooks.afterTaken) hooks.afterTaken();
        // Leaves before the count, so `bytesTaken` excludes the abort block's bytes.
        if (k == kAbortBlockNumber) break;
        out.bytesTaken += static_cast<std::int64_t>(m);
        if (hooks.progressStep) hooks.progressStep();
    }
    // A stopped run's bar stays where the stream stopped: a full bar would say it all went.
    if (!out.aborted && hooks.progressFull) hooks.progressFull();
    out.end = DncEnd::Completed;
    return out;
}

ResultCode QueryNCState(fileservice::FileService& service, std::uint8_t deviceId,
                        NCStateRecord& state, std::size_t* received) {
    std::uint32_t totalSize = 0;
    // The total size is dropped here; a caller who must detect a short record needs `received`.
    return service.ReadBlocks(deviceId, "%SystemInfoState", state.bytes, totalSize, received);
}

}  // namespace ncferry::dnc
