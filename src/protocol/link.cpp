/*
 * Routes the engine's traffic to the serial line or the UDP socket. BindTo hands the engine
 * callbacks that lead back into this object, and each reads the atomic mode afresh, so a mode
 * change takes effect at the next call without binding again. A mode byte that is neither Com nor
 * Net drops frames, skips waits and yields no data.
 */
#include "protocol/link.h"

namespace ncferry::protocol {

std::uint8_t Link::LinkReceive(char* buffer, std::int32_t& length) {
    switch (mode_.load()) {
        case static_cast<std::uint8_t>(LinkMode::Com): return serial_.Receive();
        case static_cast<std::uint8_t>(LinkMode::Net): return udp_.Receive(buffer, length);
        default: return kNoData;
    }
}

void Link::LinkSend(const char* frame) {
    switch (mode_.load()) {
        case static_cast<std::uint8_t>(LinkMode::Com): serial_.Send(frame); break;
        case static_cast<std::uint8_t>(LinkMode::Net): udp_.Send(frame); break;
        default: break;
    }
}

// At 9600 baud, 100 characters take 105 ms rounded up; with the serial half's 20 ms margin that
// gives 125.
std::int32_t Link::LineTimeMs(std::uint32_t characters) const {
    return mode_.load() == static_cast<std::uint8_t>(LinkMode::Com) ? serial_.LineTimeMs(characters)
                                                                    : 0;
}

void Link::LinkWait(std::int32_t ms) {
    if (mode_.load() == static_cast<std::uint8_t>(LinkMode::Com)) serial_.Wait(ms);
}

void Link::BindTo(TransactionEngine& engine) {
    // The callbacks capture this, so the Link must stay at its address for as long as the engine
    // may call them.
    engine.SetReceiveFrameFn([this](char* b, std::int32_t& l) { return LinkReceive(b, l); });
    engine.SetSendFrameFn([this](const char* f) { LinkSend(f); });
    // A datagram carries the frame's bytes: the UDP half takes them without the text.
    engine.SetSendBytesFn(
        [this](std::uint8_t id, std::uint8_t function, std::span<const std::uint8_t> body) {
            if (mode_.load() != static_cast<std::uint8_t>(LinkMode::Net)) return false;
            udp_.SendBytes(id, function, body);
            return true;
        });
    engine.SetLineTimeFn([this](std::uint32_t c) { return LineTimeMs(c); });
    engine.SetWaitFn([this](std::int32_t ms) { LinkWait(ms); });
    // A new socket sheds UDP replies still owed at once; the serial line has to fall quiet.
    engine.SetFenceFn([this] {
        return mode_.load() == static_cast<std::uint8_t>(LinkMode::Net) && udp_.Renew();
    });
}

}  // namespace ncferry::protocol
