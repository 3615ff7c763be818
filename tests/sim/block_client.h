// The workstation's side of the file service, reduced to what the simulator's tests need:
// bodies built with the codec's big-endian helper and whole block reads and writes over any
// exchange (the simulator in-process, or the transaction engine over a real link).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace ncferry::sim::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kAbort = 0x0FFFFFFF;

inline void PutBe32(Bytes& out, std::uint32_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    std::uint16_t cursor = 0;
    protocol::PackBigEndian(out.data() + at, static_cast<std::int32_t>(value), 4, cursor);
}

inline std::uint32_t GetBe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::uint16_t cursor = 0;
    protocol::UnpackBigEndian(bytes.data() + offset, value, 4, cursor);
    return value;
}

inline Bytes TextBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes CommandBody(std::string_view text) {
    Bytes body;
    PutBe32(body, 0);
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

inline Bytes BlockBody(std::uint32_t block, std::span<const std::uint8_t> data = {}) {
    Bytes body;
    PutBe32(body, block);
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

inline Bytes HeaderBody(std::uint32_t count, std::uint32_t size, std::string_view name) {
    Bytes body;
    PutBe32(body, 0);
    PutBe32(body, count);
    PutBe32(body, size);
    body.insert(body.end(), name.begin(), name.end());
    return body;
}

inline std::uint32_t CountFor(std::size_t size) {
    return static_cast<std::uint32_t>((size + 245) / 246);
}

// Content that differs from block to block and position to position.
inline Bytes Pattern(std::size_t size, std::uint32_t seed = 1) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

// One request/response: the function code and the body in, the result code and (on 0) the
// reply body out.
using Exchange = std::function<std::uint8_t(std::uint8_t function, Bytes& body)>;

class BlockClient {
  public:
    explicit BlockClient(Exchange exchange) : exchange_(std::move(exchange)) {}

    std::uint8_t Send(std::uint8_t function, Bytes body) {
        reply_ = std::move(body);
        return exchange_(function, reply_);
    }
    std::uint8_t Command(std::string_view text) {
        return Send(protocol::kCommandFunction, CommandBody(text));
    }
    const Bytes& Reply() const { return reply_; }

    // A whole block read of `text` (a listing, a file path, the state query).
    std::uint8_t Read(std::string_view text, Bytes& data) {
        data.clear();
        if (const auto code = Command(text); code != 0) return code;
        if (reply_.size() < 12) return 0xEE;
        // Signed: a count of 0 or below announces no block.
        const auto count = static_cast<std::int32_t>(GetBe32(reply_, 4));
        const std::uint32_t size = GetBe32(reply_, 8);
        for (std::int32_t n = 1; n <= count; ++n) {
            const auto block = static_cast<std::uint32_t>(n);
            if (const auto code = Send(protocol::kCommandFunction, BlockBody(block)); code != 0) {
                return code;
            }
            if (reply_.size() < 4 || GetBe32(reply_, 0) != block) return 0xED;
            data.insert(data.end(), reply_.begin() + 4, reply_.end());
        }
        return data.size() == size ? 0 : 0xEC;
    }

    // A whole block write of `content` under `name`.
    std::uint8_t Write(std::string_view name, std::span<const std::uint8_t> content) {
        const std::uint32_t count = CountFor(content.size());
        if (const auto code =
                Send(protocol::kDataFunction,
                     HeaderBody(count, static_cast<std::uint32_t>(content.size()), name));
            code != 0) {
            return code;
        }
        for (std::uint32_t n = 1; n <= count; ++n) {
            const std::size_t start = static_cast<std::size_t>(n - 1) * 246;
            const std::size_t length = std::min<std::size_t>(246, content.size() - start);
            if (const auto code =
                    Send(protocol::kDataFunction, BlockBody(n, content.subspan(start, length)));
                code != 0) {
                return code;
            }
        }
        return 0;
    }

  private:
    Exchange exchange_;
    Bytes reply_;
};

// The names of a listing's 20-byte records, "NAME.EXT" or "NAME".
inline std::vector<std::string> ListedNames(const Bytes& data) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 20 <= data.size(); i += 20) {
        std::string name(reinterpret_cast<const char*>(&data[i + 1]));
        const std::string ext(reinterpret_cast<const char*>(&data[i + 10]));
        if (!ext.empty()) name += "." + ext;
        names.push_back(name);
    }
    return names;
}

}  // namespace ncferry::sim::testing
