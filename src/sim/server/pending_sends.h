// Replies held back by the delay fault until their time comes. The queue is fixed in size; a
// reply that finds it full is lost, which is what a delay past the time-out amounts to anyway.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/clock.h"
#include "sim/link_kind.h"
#include "sim/server/udp_peer.h"
#include "sim/wire_reply.h"

namespace ncferry::sim {

struct PendingSend {
    TimePoint due{};
    LinkKind link = LinkKind::Udp;
    UdpPeer to;
    WireReply reply;
};

class PendingSends {
  public:
    static constexpr std::size_t kCapacity = 16;

    bool Add(TimePoint due, LinkKind link, const UdpPeer& to, const WireReply& reply);
    // Milliseconds until the earliest is due (0 when one is), or -1 when none waits.
    int WaitMs(TimePoint now) const;
    // Hands every reply that is due to `send`, oldest first.
    template <typename Send>
    void SendDue(TimePoint now, Send&& send) {
        while (true) {
            PendingSend* next = nullptr;
            for (auto& slot : slots_) {
                if (slot && slot->due <= now && (next == nullptr || slot->due < next->due)) {
                    next = &*slot;
                }
            }
            if (next == nullptr) return;
            send(*next);
            for (auto& slot : slots_) {
                if (slot && &*slot == next) slot.reset();
            }
        }
    }

  private:
    std::array<std::optional<PendingSend>, kCapacity> slots_;
};

}  // namespace ncferry::sim
