// A scripted link for engine tests: records every frame sent and answers from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/engine.h"

namespace ncferry::protocol::testing {

struct FakeLink {
    // Frame mode: one entry per attempt; an empty string means silence.
    std::deque<std::string> frames;
    // Byte mode: bytes handed out one per call, then NoData.
    std::string bytes;
    std::size_t next = 0;
    std::vector<std::string> sent;
    int receives = 0;
    // Made fresh before a request that follows an unanswered one, as the UDP link is: the
    // script's frames are this fake's future replies, not late ones to drop.
    int fences = 0;

    void Bind(TransactionEngine& engine) {
        engine.SetReceiveFrameFn([this](char* buffer, std::int32_t& length) {
            ++receives;
            if (next < bytes.size()) return static_cast<std::uint8_t>(bytes[next++]);
            if (!bytes.empty() || frames.empty()) return kNoData;
            std::string f = frames.front();
            frames.pop_front();
            if (f.empty()) return kNoData;
            std::copy(f.begin(), f.end(), buffer);
            length = static_cast<std::int32_t>(f.size());
            return std::uint8_t{0};
        });
        engine.SetFenceFn([this] {
            ++fences;
            return true;
        });
        engine.SetSendFrameFn([this](const char* frame) {
            std::string s;
            for (const char* p = frame; *p; ++p) {
                s += *p;
                if (*p == '\n') break;
            }
            sent.push_back(s);
        });
    }
};

inline std::string Reply(std::uint8_t id, std::uint8_t fn, const std::vector<std::uint8_t>& body) {
    std::string f(kRequestFrameCapacity, '\0');
    f.resize(BuildFrame(f.data(), id, fn, body.data(), static_cast<std::uint16_t>(body.size())));
    return f;
}

inline std::string Exception(std::uint8_t id, std::uint8_t fn, std::uint8_t code) {
    std::string f(16, '\0');
    f.resize(BuildExceptionFrame(f.data(), id, fn, code));
    return f;
}

}  // namespace ncferry::protocol::testing
