// An in-process NC for stream tests: decodes each request the engine sends and answers with
// the body a script returns for it (or stays silent).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "protocol/engine.h"

namespace ncferry::testing {

struct NcRequest {
    std::uint8_t function = 0;
    std::vector<std::uint8_t> body;
    std::uint32_t Block() const {
        // A body too short for a block number gives 0xFFFFFFFF; otherwise the high byte comes
        // first, so 00 00 01 02 is 258.
        return body.size() < 4 ? 0xFFFFFFFFu
                               : (std::uint32_t{body[0]} << 24 | std::uint32_t{body[1]} << 16 |
                                  std::uint32_t{body[2]} << 8 | body[3]);
    }
    // Needs a body of at least four bytes; exactly four give empty data.
    std::vector<std::uint8_t> Data() const { return {body.begin() + 4, body.end()}; }
};

// Holds at most one unread reply. Set answer before the engine sends, and keep the object in place
// while the engine may call it, because Bind's callbacks capture this.
struct ScriptedNc {
    std::function<std::optional<std::vector<std::uint8_t>>(const NcRequest&)> answer;
    std::vector<NcRequest> requests;
    std::string pending;

    void Bind(protocol::TransactionEngine& engine) {
        engine.SetSendFrameFn([this](const char* frame) {
            NcRequest r;
            // Starts past the frame's first character. The decodes share this cursor, so their
            // order must follow the frame: id, function, length high and low, body.
            std::uint16_t cursor = 1;
            std::uint8_t id = 0, hi = 0, lo = 0;
            protocol::DecodeHexByte(id, frame, cursor);
            protocol::DecodeHexByte(r.function, frame, cursor);
            protocol::DecodeHexByte(hi, frame, cursor);
            protocol::DecodeHexByte(lo, frame, cursor);
            r.body.resize(hi * 256u + lo);
            for (auto& b : r.body) protocol::DecodeHexByte(b, frame, cursor);
            requests.push_back(r);
            // Drops a reply that was not fetched, so a script returning nullopt leaves real
            // silence; an empty vector still sends a frame.
            pending.clear();
            if (auto body = answer(r)) {
                pending.resize(protocol::kRequestFrameCapacity);
                pending.resize(protocol::BuildFrame(pending.data(), id, r.function, body->data(),
                                                    static_cast<std::uint16_t>(body->size())));
            }
        });
        engine.SetReceiveFrameFn([this](char* buffer, std::int32_t& length) -> std::uint8_t {
            if (pending.empty()) return protocol::kNoData;
            std::copy(pending.begin(), pending.end(), buffer);
            length = static_cast<std::int32_t>(pending.size());
            // Delivers each reply once: further calls report kNoData until another request is
            // answered.
            pending.clear();
            return 0;
        });
    }
};

// A reply body: the block echo, then state bytes.
inline std::vector<std::uint8_t> Echo(std::uint32_t block, std::vector<std::uint8_t> state = {}) {
    std::vector<std::uint8_t> b{std::uint8_t(block >> 24), std::uint8_t(block >> 16),
                                std::uint8_t(block >> 8), std::uint8_t(block)};
    b.insert(b.end(), state.begin(), state.end());
    return b;
}

// Sixteen state bytes with the given abnormal code (little-endian at 8) and ready flag (15).
inline std::vector<std::uint8_t> State(std::int32_t abnormal, std::uint8_t ready) {
    std::vector<std::uint8_t> s(16, 0);
    // Low byte first, unlike the block echo: -2 gives FE FF FF FF. Passed to Echo, the code lands
    // at 12 to 15 of the body and the flag at 19.
    const auto a = static_cast<std::uint32_t>(abnormal);
    s[8] = std::uint8_t(a);
    s[9] = std::uint8_t(a >> 8);
    s[10] = std::uint8_t(a >> 16);
    s[11] = std::uint8_t(a >> 24);
    s[15] = ready;
    return s;
}

}  // namespace ncferry::testing
