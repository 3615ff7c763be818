// An NC on loopback UDP that serves block reads of prepared bytes, for what the simulated NC
// never sends: records of other attributes, a TotalSize that ends inside a record, a file
// whose blocks bring fewer bytes than its header announced.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/udp_peer.h"

namespace ncferry::app::testing {

class ScriptedUdpNc {
  public:
    struct Served {
        std::vector<std::uint8_t> data;  // cut into blocks of 246
        std::uint32_t totalSize;         // what the header announces
    };

    // `reads` maps the text of a first request to what it serves; any other text is refused
    // with exception 0xE2.
    explicit ScriptedUdpNc(std::map<std::string, Served> reads) : reads_(std::move(reads)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedUdpNc() {
        stop_ = true;
        thread_.join();
    }
    ScriptedUdpNc(const ScriptedUdpNc&) = delete;
    ScriptedUdpNc& operator=(const ScriptedUdpNc&) = delete;

    std::uint16_t Port() const { return peer_.Port(); }
    int Requests() const { return requests_; }

  private:
    static void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    }

    void Serve() {
        const Served* open = nullptr;
        while (!stop_) {
            const std::vector<std::uint8_t> in = peer_.Receive(20);
            // Six header bytes, ID, function, body length, then at least a block number.
            if (in.size() < 14) continue;
            ++requests_;
            const std::uint8_t id = in[6];
            const std::uint8_t fn = in[7];
            const std::size_t bodyLength =
                std::min(std::size_t{in[8]} << 8 | in[9], in.size() - 10);
            const std::uint32_t block = std::uint32_t{in[10]} << 24 | std::uint32_t{in[11]} << 16 |
                                        std::uint32_t{in[12]} << 8 | in[13];
            std::vector<std::uint8_t> body;
            bool refused = false;
            if (block == 0) {
                const std::string text(in.begin() + 14,
                                       in.begin() + 10 + static_cast<long>(bodyLength));
                const auto it = reads_.find(text);
                open = it == reads_.end() ? nullptr : &it->second;
                refused = open == nullptr;
                if (open) {
                    Be32(body, 0);
                    Be32(body, static_cast<std::uint32_t>((open->data.size() + 245) / 246));
                    Be32(body, open->totalSize);
                }
            } else {
                Be32(body, block);
                const std::size_t from = (block - 1) * std::size_t{246};
                if (open && block != 0x0FFFFFFF && from < open->data.size()) {
                    const std::size_t to = std::min(from + 246, open->data.size());
                    body.insert(body.end(), open->data.begin() + static_cast<long>(from),
                                open->data.begin() + static_cast<long>(to));
                }
            }
            std::vector<std::uint8_t> out(in.begin(), in.begin() + 6);
            out.push_back(id);
            if (refused) {
                out.push_back(static_cast<std::uint8_t>(fn | 0x80));
                out.push_back(0xE2);
            } else {
                out.push_back(fn);
                out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
                out.push_back(static_cast<std::uint8_t>(body.size()));
                out.insert(out.end(), body.begin(), body.end());
            }
            peer_.Reply(out);
        }
    }

    std::map<std::string, Served> reads_;
    ncferry::testing::UdpPeer peer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace ncferry::app::testing
