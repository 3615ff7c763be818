// The simulated NC as a whole: every device ID it answers for, each with its own file tree,
// and the fault switches. Handle() is the one entry point: it takes one whole request as it
// arrived on a link and gives the reply bytes, or silence. Links, fuzzers and tests drive it
// alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/clock.h"
#include "sim/dnc_stream.h"
#include "sim/faults.h"
#include "sim/link_kind.h"
#include "sim/nc_device.h"
#include "sim/reply.h"
#include "sim/reply_style.h"
#include "sim/request_frame.h"
#include "sim/wire_reply.h"

namespace ncferry::sim {

inline constexpr std::uint32_t kDefaultFaultDelayMs = 700;

struct NcSettings {
    std::vector<std::uint8_t> ids{1};
    // A folder on disk, one subfolder per ID when there are several; empty: in-memory samples.
    std::string root;
    DncSettings dnc;
    std::vector<std::uint8_t> state;  // empty: 16 zero bytes
    ReplyStyle replies;
    std::vector<FaultRule> faults;
    std::uint64_t seed = 1;
    std::uint32_t faultDelayMs = kDefaultFaultDelayMs;
    // From this request on (counted from 1 over all links) the NC answers nothing and does
    // nothing, as a hung controller or a pulled cable; 0: never.
    std::uint64_t silentFrom = 0;
};

class Simulator {
  public:
    using TraceSink = std::function<void(std::string_view line)>;
    // Receives the program text each device takes from a DNC stream.
    using DncTextSink = std::function<void(std::uint8_t id, std::span<const std::uint8_t> text)>;

    // Throws std::runtime_error when a root folder cannot be opened or made, or the settings
    // are out of bounds.
    explicit Simulator(const NcSettings& settings, DncTextSink dncText = {}, TraceSink trace = {});

    // One whole request: a serial line from ":" through LF, or a datagram.
    const WireReply& Handle(LinkKind link, std::span<const std::uint8_t> request, TimePoint now);

    // The device behind an ID, or null when the NC does not answer for it.
    NcDevice* Device(std::uint8_t id) { return devices_[id].get(); }

  private:
    std::array<std::unique_ptr<NcDevice>, 256> devices_;
    FaultDecider faults_;
    std::uint32_t faultDelayMs_;
    std::uint64_t silentFrom_;
    TraceSink trace_;
    Request request_;
    Reply reply_;
    WireReply wire_;
    std::string traceLine_;
};

}  // namespace ncferry::sim
