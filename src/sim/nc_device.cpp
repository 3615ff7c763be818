/*
 * Answers request bodies for one NC. One function carries commands and the block requests of a
 * read, the other carries transfer headers and data blocks; in both, the leading block number
 * picks the step, with 0 to open and a reserved number to abort. Commands that read fill one
 * outgoing transfer, from which later blocks are served. A header chooses whether the data blocks
 * after it go to the file write or to the DNC stream, and that choice lasts until the next header
 * or an aborted write.
 */
#include "sim/nc_device.h"

#include "protocol/codec.h"
#include "sim/block_layout.h"
#include "sim/exception_codes.h"

namespace ncferry::sim {

namespace {

constexpr std::string_view kDirList = "%DirList%%";
constexpr std::string_view kDeleteFile = "%DeleteFile%";
constexpr std::string_view kCreateDir = "%CreateDir%";
constexpr std::string_view kDeleteDir = "%DeleteDir%";
// There is no closing percent sign here, so the command matches whatever text follows the word.
constexpr std::string_view kSearchId = "%SearchId";
constexpr std::string_view kSystemInfoState = "%SystemInfoState";
constexpr std::string_view kNetDncRun = "%NetDNCRun";

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Turns an exception code into a reply. Code 0 means success and echoes block 0, the number
// commands arrive under.
void Answer(std::uint8_t code, Reply& reply) {
    if (code == 0) {
        reply.Echo(0);
    } else {
        reply.Refuse(code);
    }
}

}  // namespace

NcDevice::NcDevice(std::unique_ptr<FileTree> tree, const DeviceSettings& settings, DncSink dncSink)
    : tree_(std::move(tree)),
      configured_(settings.state),
      replies_(settings.replies),
      state_(settings.state),
      dnc_(settings.dnc, std::move(dncSink)) {}

void NcDevice::Respond(std::uint8_t function, std::span<const std::uint8_t> body, TimePoint now,
                       Reply& reply) {
    if (function != protocol::kCommandFunction && function != protocol::kDataFunction) {
        reply.Refuse(exception::kUnknownFunction);
        return;
    }
    // The length must be checked before the block number is read from the first bytes of the body.
    if (body.size() < kBlockNumberSize) {
        reply.Refuse(exception::kInvalidData);
        return;
    }
    const std::uint32_t block = ReadBe32(body, 0);
    const auto rest = body.subspan(kBlockNumberSize);

    if (function == protocol::kCommandFunction) {
        if (block == 0) {
            Command(AsText(rest), reply);
        } else if (block == kAbortBlockNumber) {
            read_.Close();
            reply.Echo(block);
        } else if (!read_.Serve(block, reply)) {
            reply.Refuse(exception::kInvalidData);
        }
        return;
    }
    if (block == 0) {
        Header(body, now, reply);
    } else {
        DataBlock(block, rest, now, reply);
    }
}

// Known commands are tried before the bare "%", which catches the unknown ones. Text without a
// leading "%" is taken as a file to read, so an empty command ends in ReadFile and is refused as
// an invalid path.
void NcDevice::Command(std::string_view text, Reply& reply) {
    NcPath path;
    if (text.starts_with(kDirList)) {
        List(text.substr(kDirList.size()), reply);
    } else if (text.starts_with(kDeleteFile)) {
        if (!ParseFilePath(text.substr(kDeleteFile.size()), path)) {
            reply.Refuse(exception::kInvalidData);
            return;
        }
        Answer(ExceptionFor(tree_->DeleteFile(path)), reply);
    } else if (text.starts_with(kCreateDir)) {
        if (!ParseSubdirPath(text.substr(kCreateDir.size()), path)) {
            reply.Refuse(exception::kInvalidData);
            return;
        }
        Answer(ExceptionFor(tree_->CreateDir(path)), reply);
    } else if (text.starts_with(kDeleteDir)) {
        if (!ParseSubdirPath(text.substr(kDeleteDir.size()), path)) {
            reply.Refuse(exception::kInvalidData);
            return;
        }
        Answer(ExceptionFor(tree_->DeleteDir(path)), reply);
    } else if (text.starts_with(kSearchId)) {
        reply.Echo(0);
    } else if (text.starts_with(kSystemInfoState)) {
        ServeState(reply);
    } else if (text.starts_with("%")) {
        reply.Refuse(exception::kUnknownCommand);
    } else {
        ReadFile(text, reply);
    }
}

void NcDevice::List(std::string_view pathText, Reply& reply) {
    NcPath path;
    if (!ParseDirPath(pathText, path)) {
        reply.Refuse(exception::kInvalidData);
        return;
    }
    if (const TreeStatus status = tree_->List(path, listing_); status != TreeStatus::Ok) {
        read_.Begin();
        reply.Refuse(ExceptionFor(status));
        return;
    }
    std::vector<std::uint8_t>& data = read_.Begin();
    // Sized up front so that each record is encoded in place: with 20-byte records, entry 2 lands
    // at offset 40.
    data.resize(listing_.size() * kDirEntrySize);
    for (std::size_t i = 0; i < listing_.size(); ++i) {
        EncodeDirEntry(listing_[i], std::span<std::uint8_t, kDirEntrySize>(
                                        data.data() + i * kDirEntrySize, kDirEntrySize));
    }
    read_.Open(replies_.listingCut, replies_.emptyCount, reply);
}

void NcDevice::ReadFile(std::string_view pathText, Reply& reply) {
    NcPath path;
    std::vector<std::uint8_t>& data = read_.Begin();
    if (!ParseFilePath(pathText, path)) {
        reply.Refuse(exception::kInvalidData);
        return;
    }
    if (const TreeStatus status = tree_->ReadFile(path, data); status != TreeStatus::Ok) {
        read_.Begin();
        reply.Refuse(ExceptionFor(status));
        return;
    }
    read_.Open(replies_.fileCut, replies_.emptyCount, reply);
}

void NcDevice::ServeState(Reply& reply) {
    const auto bytes = state_.Bytes();
    // The record is copied, so a read that takes several blocks shows one moment of it even if a
    // DNC stream runs meanwhile.
    read_.Begin().assign(bytes.begin(), bytes.end());
    read_.Open(replies_.stateCut, replies_.emptyCount, reply);
}

// The caller passes block 0 for a header, so for headers the Echo and Zeros styles give the same
// reply.
void NcDevice::WriteTaken(std::uint32_t block, Reply& reply) const {
    switch (replies_.writeReply) {
        case WriteReplyKind::Echo:
            reply.Echo(block);
            return;
        case WriteReplyKind::Empty:
            reply.Start();
            return;
        case WriteReplyKind::Zeros:
            reply.Echo(0);
            return;
        case WriteReplyKind::Text:
            reply.Start();
            reply.Append(kWriteReplyText);
            return;
    }
}

void NcDevice::Header(std::span<const std::uint8_t> body, TimePoint now, Reply& reply) {
    // A header ends whatever write or stream was under way; its partial content is dropped.
    write_.Abort();
    dnc_.Stop();
    // Each refusal below leaves this at None, so data blocks sent after a refused header are
    // refused as well.
    incoming_ = Incoming::None;
    if (body.size() < kTransferHeaderSize) {
        reply.Refuse(exception::kInvalidData);
        return;
    }
    // The block number fills bytes 0 to 3, the count 4 to 7 and the size 8 to 11.
    const std::uint32_t count = ReadBe32(body, 4);
    const std::uint32_t size = ReadBe32(body, 8);
    const std::string_view name = AsText(body.subspan(kTransferHeaderSize));

    // The whole name has to match. It cannot hide a file, since a file path begins with a
    // backslash.
    if (name == kNetDncRun) {
        // Reset before Start, so a refused start also puts the configured record back.
        state_ = configured_;
        if (const std::uint8_t code = dnc_.Start(count, size, now); code != 0) {
            reply.Refuse(code);
            return;
        }
        incoming_ = Incoming::Dnc;
        if (replies_.dncHeaderReply == DncHeaderReplyKind::Other) {
            reply.Start();
            // This stands where the echoed block number would be; the state record follows it.
            reply.AppendBe32(0xFFFFFFFF);
            reply.Append(state_.Bytes());
        } else {
            reply.Echo(0);
        }
        return;
    }
    NcPath path;
    if (!ParseFilePath(name, path)) {
        reply.Refuse(exception::kInvalidData);
        return;
    }
    if (const std::uint8_t code = write_.Start(path, count, size, *tree_); code != 0) {
        reply.Refuse(code);
        return;
    }
    incoming_ = Incoming::Write;
    WriteTaken(0, reply);
}

void NcDevice::DataBlock(std::uint32_t block, std::span<const std::uint8_t> data, TimePoint now,
                         Reply& reply) {
    switch (incoming_) {
        case Incoming::Write:
            if (block == kAbortBlockNumber) {
                write_.Abort();
                incoming_ = Incoming::None;
                WriteTaken(block, reply);
                return;
            }
            // The choice stays at Write after the last block, so a repeat of that block still
            // reaches Take and is answered there.
            if (const std::uint8_t code = write_.Take(block, data, *tree_); code != 0) {
                reply.Refuse(code);
                return;
            }
            WriteTaken(block, reply);
            return;
        case Incoming::Dnc:
            // Unlike in a file write, an abort block takes the same way as data here, and the
            // stream decides on it.
            if (const std::uint8_t code = dnc_.Offer(block, data, now, state_); code != 0) {
                reply.Refuse(code);
                return;
            }
            // The override touches the last block alone: with a count of 5 and an override of 7,
            // block 4 echoes 4 and block 5 echoes 7. An override of 0 counts too, since the
            // optional is tested and not its value.
            reply.Echo(block == dnc_.Count() && replies_.dncLastEcho ? *replies_.dncLastEcho
                                                                     : block);
            reply.Append(state_.Bytes());
            return;
        case Incoming::None:
            break;
    }
    // An abort with nothing under way is harmless: the transfer it would stop is over.
    if (block == kAbortBlockNumber) {
        WriteTaken(block, reply);
        return;
    }
    reply.Refuse(exception::kInvalidData);
}

}  // namespace ncferry::sim
