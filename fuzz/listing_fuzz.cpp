// Any transfer header and block data into the listing's rows. The input's first 8 bytes are
// the header's BlockCount and TotalSize (with the top bit of the first byte clear, TotalSize is
// made small and BlockCount to fit it, so the blocks are reached; set, the header stands as it
// came and
// the consistency check meets it); each block then takes a length byte and four times that
// many bytes of what follows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "browser/remote_browser.h"
#include "instant_clock.h"
#include "protocol/codec.h"
#include "protocol/engine.h"

using namespace ncferry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);
    std::array<std::uint8_t, 8> header{};
    std::memcpy(header.data(), input.get(), 8);
    if (!(header[0] & 0x80)) {
        // TotalSize up to 2 KiB (9 blocks; longer listings only repeat them), and the count
        // that fits it; now and then one past the buffer.
        const std::uint32_t total = header[5] == 0xFF ? 20481u
                                                      : (std::uint32_t{header[6]} << 8 | header[7]) % 2048u;
        const std::uint32_t count = (total + 245) / 246;
        header = {static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
                  static_cast<std::uint8_t>(count >> 8),  static_cast<std::uint8_t>(count),
                  static_cast<std::uint8_t>(total >> 24), static_cast<std::uint8_t>(total >> 16),
                  static_cast<std::uint8_t>(total >> 8),  static_cast<std::uint8_t>(total)};
    }

    // Made once: they are reset by every listing, and their buffers are large.
    static protocol::TransactionEngine engine;
    static fuzzing::InstantClock clock;
    engine.SetClock(clock);
    engine.SetLinkSettings(1, 0, 0);
    std::size_t next = 8;
    std::vector<std::uint8_t> reply;
    std::array<char, protocol::kRequestFrameCapacity> frame{};
    std::uint16_t frameLength = 0;
    engine.SetSendFrameFn([&](const char* request) {
        // The block asked for: bytes 9..16 of the request frame hold its number in hex.
        std::uint16_t cursor = 9;
        std::array<std::uint8_t, 4> number{};
        for (auto& b : number) protocol::DecodeHexByte(b, request, cursor);
        reply.assign(number.begin(), number.end());
        if (number == std::array<std::uint8_t, 4>{0, 0, 0, 0}) {
            reply.insert(reply.end(), header.begin(), header.end());
        } else if (next < size) {
            const std::size_t n = std::min<std::size_t>(input[next] * 4u, size - next - 1);
            reply.insert(reply.end(), input.get() + next + 1, input.get() + next + 1 + n);
            next += n + 1;
        }
        reply.resize(std::min<std::size_t>(reply.size(), protocol::kMaxBodyLength));
        frameLength = protocol::BuildFrame(frame.data(), 1, protocol::kCommandFunction,
                                           reply.data(), static_cast<std::uint16_t>(reply.size()));
    });
    engine.SetReceiveFrameFn([&](char* buffer, std::int32_t& length) -> std::uint8_t {
        if (frameLength > protocol::kReplyFrameCapacity) return protocol::kNoData;
        std::memcpy(buffer, frame.data(), frameLength);
        length = frameLength;
        return 0;
    });
    static fileservice::FileService service(engine);
    static browser::RemoteBrowser browser(service);
    browser.State().ResetToRoot();
    browser.ListDirectory(1);
    for (const auto& row : browser.Rows()) {
        if (row.name.size() > 9 || row.extension.size() > 6) __builtin_trap();
        (void)row.FileText();
        (void)row.SizeText();
    }
    return 0;
}
