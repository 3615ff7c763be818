/*
 * Takes one request through parsing, fault choice, the addressed device, the trace and the
 * encoder, and returns wire bytes or silence. The constructor first rejects settings out of
 * bounds, then builds a device with its own file tree for each ID; Handle() finds it again by
 * using the ID as an array index. Request, reply, wire bytes and trace line are members that calls
 * overwrite, so a returned reference shows its reply only until the next Handle(), and calls must
 * not overlap.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "sim/block_layout.h"
#include "sim/disk_tree.h"
#include "sim/exception_codes.h"
#include "sim/make_folder.h"
#include "sim/memory_tree.h"
#include "sim/trace.h"

namespace ncferry::sim {

namespace {

// Root "/nc" with IDs 1 and 2 gives "/nc/1" and "/nc/2", while ID 2 alone works in "/nc" itself.
std::unique_ptr<FileTree> MakeTree(const NcSettings& settings, std::uint8_t id) {
    if (settings.root.empty()) {
        auto tree = std::make_unique<MemoryTree>();
        SeedSample(*tree);
        return tree;
    }
    if (settings.ids.size() == 1) return std::make_unique<DiskTree>(settings.root);
    const std::string folder = settings.root + "/" + std::to_string(id);
    std::string reason;
    if (!MakeFolder(folder, reason)) {
        throw std::runtime_error("cannot make " + folder + ": " + reason);
    }
    return std::make_unique<DiskTree>(folder);
}

// The text a trace line shows: the command of a first request, the name of a header block.
std::span<const std::uint8_t> TraceText(const Request& request) {
    const auto body = request.Body();
    // The size test has to come first, as the block number must be there to be read; a later
    // block, numbered above 0, has no text to show.
    if (body.size() < kBlockNumberSize || ReadBe32(body, 0) != 0) return {};
    if (request.function == protocol::kDataFunction) {
        return body.size() > kTransferHeaderSize ? body.subspan(kTransferHeaderSize)
                                                 : std::span<const std::uint8_t>();
    }
    return body.subspan(kBlockNumberSize);
}

// The single size is checked whatever the kind of cut, and an empty list passes.
bool CutFits(const BlockCut& cut) {
    const auto fits = [](std::uint32_t size) { return size >= 1 && size <= kBlockDataSize; };
    return fits(cut.size) && std::all_of(cut.sizes.begin(), cut.sizes.end(), fits);
}

// Replies that keep to what the NC may send: blocks of 1 to 246 bytes, a read of nothing
// announcing no block, the state read's sizes adding up to the record.
void CheckReplies(const ReplyStyle& replies, std::size_t stateSize) {
    if (!CutFits(replies.fileCut) || !CutFits(replies.listingCut) || !CutFits(replies.stateCut)) {
        throw std::runtime_error("a read's blocks hold 1 to 246 bytes");
    }
    if (replies.emptyCount > 0) {
        throw std::runtime_error("a read of nothing announces a block count of 0 or below");
    }
    // A 16-byte record may be cut as 10 and 6, but 10 and 5 is refused; other kinds of cut need no
    // sum.
    if (replies.stateCut.kind == BlockCut::Kind::Sizes &&
        std::accumulate(replies.stateCut.sizes.begin(), replies.stateCut.sizes.end(),
                        std::size_t{0}) != stateSize) {
        throw std::runtime_error("the state read's block sizes must add up to " +
                                 std::to_string(stateSize) + ", the state record's size");
    }
}

}  // namespace

Simulator::Simulator(const NcSettings& settings, DncTextSink dncText, TraceSink trace)
    : faults_(settings.faults, settings.seed),
      faultDelayMs_(settings.faultDelayMs),
      silentFrom_(settings.silentFrom),
      trace_(std::move(trace)) {
    DeviceSettings device;
    device.dnc = settings.dnc;
    if (!settings.state.empty() && !device.state.Assign(settings.state)) {
        throw std::runtime_error("the state record holds 16 to 1020 bytes");
    }
    // Runs after Assign, since the sum is checked against the size of the record actually in use.
    CheckReplies(settings.replies, device.state.Bytes().size());
    device.replies = settings.replies;
    if (settings.ids.empty()) throw std::runtime_error("no device ID to answer for");
    for (const std::uint8_t id : settings.ids) {
        DncSink sink;
        if (dncText) {
            sink = [dncText, id](std::span<const std::uint8_t> text) { dncText(id, text); };
        }
        // An ID listed twice gets a second device, which replaces the first.
        devices_[id] = std::make_unique<NcDevice>(MakeTree(settings, id), device, std::move(sink));
    }
}

const WireReply& Simulator::Handle(LinkKind link, std::span<const std::uint8_t> request,
                                   TimePoint now) {
    wire_.size = 0;
    wire_.copies = 0;
    wire_.delayMs = 0;
    if (link == LinkKind::Serial) {
        ParseSerialRequest(request, request_);
    } else {
        ParseDatagramRequest(request, request_);
    }
    // An unreadable request leaves no trace line and takes no fault decision.
    if (request_.status == ParseStatus::Unreadable) return wire_;

    NcDevice* device = devices_[request_.id].get();
    TraceEntry entry;
    entry.link = link;
    entry.id = request_.id;
    entry.function = request_.function;
    if (request_.length >= kBlockNumberSize) entry.block = ReadBe32(request_.Body(), 0);
    entry.text = TraceText(request_);

    if (device != nullptr) {
        // Asked before Respond(), so it tells what this request found, not what it caused.
        entry.interrupts = entry.block == 0u && device->TransferUnderWay();
        entry.faults = faults_.Next();
        if (silentFrom_ != 0 && faults_.Requests() >= silentFrom_) {
            // Seen (and traced) but neither carried out nor answered.
            if (trace_) {
                // entry.reply is still null, so the line reads reply=silent.
                FormatTrace(entry, traceLine_);
                trace_(traceLine_);
            }
            return wire_;
        }
        // An injected exception wins over a length mismatch, and in both cases the device never
        // sees the request.
        if (entry.faults.Has(FaultKind::Exception)) {
            reply_.Refuse(entry.faults.exceptionCode);
        } else if (request_.status == ParseStatus::LengthMismatch) {
            reply_.Refuse(exception::kInvalidData);
        } else {
            device->Respond(request_.function, request_.Body(), now, reply_);
        }
        // Set only here, because for an ID without a device reply_ may still hold an earlier
        // request's answer.
        entry.reply = &reply_;
    }
    // The line is out before the reply, so whoever holds the reply finds its line.
    if (trace_) {
        FormatTrace(entry, traceLine_);
        trace_(traceLine_);
    }
    // The encoder may still drop the reply, so a line can say ok with nothing sent.
    if (device != nullptr) {
        EncodeReply(link, request_.id, request_.function, reply_, entry.faults, faultDelayMs_,
                    wire_);
    }
    return wire_;
}

}  // namespace ncferry::sim
