#include "sim/simulator.h"

#include <stdexcept>

#include "sim/block_layout.h"
#include "sim/disk_tree.h"
#include "sim/exception_codes.h"
#include "sim/make_folder.h"
#include "sim/memory_tree.h"
#include "sim/trace.h"

namespace ncferry::sim {

namespace {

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
    if (body.size() < kBlockNumberSize || ReadBe32(body, 0) != 0) return {};
    if (request.function == protocol::kDataFunction) {
        return body.size() > kTransferHeaderSize ? body.subspan(kTransferHeaderSize)
                                                 : std::span<const std::uint8_t>();
    }
    return body.subspan(kBlockNumberSize);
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
    if (settings.ids.empty()) throw std::runtime_error("no device ID to answer for");
    for (const std::uint8_t id : settings.ids) {
        DncSink sink;
        if (dncText) {
            sink = [dncText, id](std::span<const std::uint8_t> text) { dncText(id, text); };
        }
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
    if (request_.status == ParseStatus::Unreadable) return wire_;

    NcDevice* device = devices_[request_.id].get();
    TraceEntry entry;
    entry.link = link;
    entry.id = request_.id;
    entry.function = request_.function;
    if (request_.length >= kBlockNumberSize) entry.block = ReadBe32(request_.Body(), 0);
    entry.text = TraceText(request_);

    if (device != nullptr) {
        entry.interrupts = entry.block == 0u && device->TransferUnderWay();
        entry.faults = faults_.Next();
        if (silentFrom_ != 0 && faults_.Requests() >= silentFrom_) {
            // Seen (and traced) but neither carried out nor answered.
            if (trace_) {
                FormatTrace(entry, traceLine_);
                trace_(traceLine_);
            }
            return wire_;
        }
        if (entry.faults.Has(FaultKind::Exception)) {
            reply_.Refuse(exception::kBusy);
        } else if (request_.status == ParseStatus::LengthMismatch) {
            reply_.Refuse(exception::kInvalidData);
        } else {
            device->Respond(request_.function, request_.Body(), now, reply_);
        }
        entry.reply = &reply_;
    }
    // The line is out before the reply, so whoever holds the reply finds its line.
    if (trace_) {
        FormatTrace(entry, traceLine_);
        trace_(traceLine_);
    }
    if (device != nullptr) {
        EncodeReply(link, request_.id, request_.function, reply_, entry.faults, faultDelayMs_,
                    wire_);
    }
    return wire_;
}

}  // namespace ncferry::sim
