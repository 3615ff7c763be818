// Any transfer header and block data into the listing's rows. The input's first 8 bytes are
// the header's BlockCount and TotalSize; each block then takes a length byte and that many
// bytes of what follows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "browser/remote_browser.h"
#include "protocol/codec.h"
#include "protocol/engine.h"

using namespace ncferry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    auto input = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(input.get(), data, size);

    protocol::TransactionEngine engine;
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
            reply.insert(reply.end(), input.get(), input.get() + 8);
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
    fileservice::FileService service(engine);
    browser::RemoteBrowser browser(service);
    browser.ListDirectory(1);
    for (const auto& row : browser.Rows()) {
        if (row.name.size() > 9 || row.extension.size() > 6) __builtin_trap();
        (void)row.FileText();
        (void)row.SizeText();
    }
    return 0;
}
