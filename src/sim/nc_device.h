// One simulated NC behind one device ID: the remote file service over its own file tree, the
// DNC stream and its state record. It answers message bodies; framing and links are elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "sim/clock.h"
#include "sim/dnc_stream.h"
#include "sim/file_tree.h"
#include "sim/incoming_write.h"
#include "sim/outgoing_transfer.h"
#include "sim/reply.h"
#include "sim/reply_style.h"
#include "sim/state_record.h"

namespace ncferry::sim {

struct DeviceSettings {
    DncSettings dnc;
    StateRecord state;  // as configured; each DNC stream starts from it
    ReplyStyle replies;
};

class NcDevice {
  public:
    NcDevice(std::unique_ptr<FileTree> tree, const DeviceSettings& settings, DncSink dncSink);

    // Answers one request body of function 0x24 or 0x25.
    void Respond(std::uint8_t function, std::span<const std::uint8_t> body, TimePoint now,
                 Reply& reply);

    FileTree& Tree() { return *tree_; }
    // A read, a write or a DNC stream has begun and not ended: a new first request now comes
    // from another client, or means the last one gave up.
    bool TransferUnderWay() const {
        return read_.UnderWay() || write_.UnderWay() || dnc_.Streaming();
    }
    const StateRecord& State() const { return state_; }

  private:
    void Command(std::string_view text, Reply& reply);
    void Header(std::span<const std::uint8_t> body, TimePoint now, Reply& reply);
    void DataBlock(std::uint32_t block, std::span<const std::uint8_t> data, TimePoint now,
                   Reply& reply);
    void List(std::string_view path, Reply& reply);
    void ReadFile(std::string_view path, Reply& reply);
    void ServeState(Reply& reply);
    // The normal reply to a write's header or data block.
    void WriteTaken(std::uint32_t block, Reply& reply) const;

    enum class Incoming : std::uint8_t { None, Write, Dnc };

    std::unique_ptr<FileTree> tree_;
    StateRecord configured_;
    ReplyStyle replies_;
    StateRecord state_;
    OutgoingTransfer read_;
    IncomingWrite write_;
    DncStream dnc_;
    Incoming incoming_ = Incoming::None;
    std::vector<DirEntry> listing_;
};

}  // namespace ncferry::sim
