/*
 * Keeps delayed replies in whichever slot is free and works out how long the server may sleep.
 * Slot position says nothing about order; only the due times do.
 */
#include "sim/server/pending_sends.h"

#include <algorithm>
#include <chrono>

namespace ncferry::sim {

bool PendingSends::Add(TimePoint due, LinkKind link, const UdpPeer& to, const WireReply& reply) {
    for (auto& slot : slots_) {
        if (slot) continue;
        slot.emplace();
        slot->due = due;
        slot->link = link;
        slot->to = to;
        slot->reply = reply;
        return true;
    }
    return false;
}

int PendingSends::WaitMs(TimePoint now) const {
    int wait = -1;
    for (const auto& slot : slots_) {
        if (!slot) continue;
        // Rounded up: 0.4 ms left gives 1, where 0 would make the caller spin until the reply is
        // due.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(slot->due - now).count();
        const int ms = static_cast<int>(std::max<long long>(0, left));
        wait = wait < 0 ? ms : std::min(wait, ms);
    }
    return wait;
}

}  // namespace ncferry::sim
