// A scripted NC in the test process: the engine's frame-mode link functions, a record of every
// request and a queue of reply frames that the script fills. Bound to a real engine.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fileservice/blocks.h"
#include "protocol/codec.h"
#include "protocol/engine.h"

namespace ncferry::testing {

struct Request {
    int generation = 0;  // of the link when it was sent (see FakeNc::generation)
    std::uint8_t id = 0;
    std::uint8_t function = 0;
    std::vector<std::uint8_t> body;

    std::int32_t BlockNumber() const {
        if (body.size() < 4) return -1;
        return static_cast<std::int32_t>(std::uint32_t{body[0]} << 24 |
                                         std::uint32_t{body[1]} << 16 |
                                         std::uint32_t{body[2]} << 8 | body[3]);
    }
    std::string Text() const {
        return body.size() < 4 ? std::string() : std::string(body.begin() + 4, body.end());
    }
    std::vector<std::uint8_t> Data() const {
        return body.size() < 4 ? std::vector<std::uint8_t>()
                               : std::vector<std::uint8_t>(body.begin() + 4, body.end());
    }
};

inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline std::vector<std::uint8_t> Body(std::uint32_t blockNumber,
                                      const std::vector<std::uint8_t>& data = {}) {
    std::vector<std::uint8_t> b;
    PutBe32(b, blockNumber);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline std::vector<std::uint8_t> HeaderBody(std::uint32_t echo, std::uint32_t count,
                                            std::uint32_t total) {
    std::vector<std::uint8_t> b;
    PutBe32(b, echo);
    PutBe32(b, count);
    PutBe32(b, total);
    return b;
}

class FakeNc {
  public:
    using Script = std::function<void(const Request&, FakeNc&)>;

    // Frame mode (time-out 0) with the given retries, links bound after the settings.
    void Bind(protocol::TransactionEngine& engine, std::int32_t retries = 5) {
        engine.SetLinkSettings(1, 0, retries);
        // A fence moves the link on, as the UDP link's new socket does: a reply to a request
        // sent before it can no longer arrive.
        engine.SetFenceFn([this] {
            ++generation;
            return true;
        });
        engine.SetReceiveFrameFn([this](char* buffer, std::int32_t& length) {
            while (!pending.empty() && byteAt == 0 && pendingGeneration.size() == pending.size() &&
                   pendingGeneration.front() != generation) {
                pending.pop_front();
                pendingGeneration.pop_front();
            }
            if (pending.empty()) return protocol::kNoData;
            if (byteMode) {  // the serial link's way: one character per call
                const auto ch = static_cast<std::uint8_t>(pending.front()[byteAt++]);
                if (byteAt == pending.front().size()) {
                    PopFront();
                    byteAt = 0;
                }
                return ch;
            }
            const std::string f = pending.front();
            PopFront();
            std::copy(f.begin(), f.end(), buffer);
            length = static_cast<std::int32_t>(f.size());
            return std::uint8_t{0};
        });
        engine.SetSendFrameFn([this](const char* frame) { OnSend(frame); });
    }

    void Reply(const Request& to, const std::vector<std::uint8_t>& body) {
        std::string f(protocol::kRequestFrameCapacity, '\0');
        f.resize(protocol::BuildFrame(f.data(), to.id, to.function, body.data(),
                                      static_cast<std::uint16_t>(body.size())));
        Queue(to, f);
    }
    void Exception(const Request& to, std::uint8_t code) {
        std::string f(16, '\0');
        f.resize(protocol::BuildExceptionFrame(f.data(), to.id, to.function, code));
        Queue(to, f);
    }

    // Requests with this block number so far.
    int CountOf(std::int32_t blockNumber) const {
        int n = 0;
        for (const auto& r : requests) n += r.BlockNumber() == blockNumber;
        return n;
    }

    Script script;
    std::vector<Request> requests;
    std::deque<std::string> pending;
    bool byteMode = false;  // set when the engine runs with a time-out of 1 ms or more
    // Counts the engine's fences. Replies queued by Reply and Exception answer the generation
    // of their request and are dropped once the link moved on; frames a test pushes straight
    // into `pending` arrive whatever happens.
    int generation = 0;

  private:
    std::size_t byteAt = 0;
    std::deque<int> pendingGeneration;

    void Queue(const Request& to, const std::string& frame) {
        // Tests that fill `pending` by hand give frames without a generation.
        if (pendingGeneration.size() != pending.size()) pendingGeneration.clear();
        const bool tracked = pendingGeneration.size() == pending.size();
        pending.push_back(frame);
        if (tracked) pendingGeneration.push_back(to.generation);
    }
    void PopFront() {
        pending.pop_front();
        if (pendingGeneration.size() == pending.size() + 1) pendingGeneration.pop_front();
    }

    void OnSend(const char* frame) {
        Request r;
        r.generation = generation;
        std::uint16_t cursor = 1;
        protocol::DecodeHexByte(r.id, frame, cursor);
        protocol::DecodeHexByte(r.function, frame, cursor);
        std::uint8_t hi = 0, lo = 0;
        protocol::DecodeHexByte(hi, frame, cursor);
        protocol::DecodeHexByte(lo, frame, cursor);
        r.body.resize(hi * 256u + lo);
        for (auto& b : r.body) protocol::DecodeHexByte(b, frame, cursor);
        requests.push_back(r);
        if (script) script(requests.back(), *this);
    }
};

// A script that serves one block read: the header, then each block's data with its echo, and
// `abortText` for the abort block. Data writes and commands get an empty normal reply.
inline FakeNc::Script ServeBlocks(std::vector<std::vector<std::uint8_t>> blocks,
                                  std::uint32_t totalSize, std::string abortText = "") {
    return [blocks = std::move(blocks), totalSize, abortText](const Request& r, FakeNc& nc) {
        const std::int32_t n = r.BlockNumber();
        if (r.function != protocol::kCommandFunction || n == 0) {
            nc.Reply(r, r.function == protocol::kCommandFunction
                            ? HeaderBody(0, static_cast<std::uint32_t>(blocks.size()), totalSize)
                            : Body(static_cast<std::uint32_t>(n)));
        } else if (n == fileservice::kAbortBlockNumber) {
            nc.Reply(r, Body(static_cast<std::uint32_t>(n), {abortText.begin(), abortText.end()}));
        } else if (n >= 1 && static_cast<std::size_t>(n) <= blocks.size()) {
            nc.Reply(r,
                     Body(static_cast<std::uint32_t>(n), blocks[static_cast<std::size_t>(n - 1)]));
        }
    };
}

inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

}  // namespace ncferry::testing
