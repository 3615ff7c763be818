#include "sim/wire_reply.h"

#include <algorithm>
#include <cstring>

#include "sim/request_frame.h"

namespace ncferry::sim {

namespace {

constexpr std::size_t kFrameBodyStart = 9;  // ":" and the pairs of ID, function, length

char FlipHexDigit(char c) {
    // Another digit of the same case, so the frame still reads as hex and only its check fails.
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const int value = c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10;
    return kUpper[(value ^ 0x8) & 0xF];
}

// Serial: the frame is built first, then damaged, so its LRC tells the damage.
void EncodeSerial(std::uint8_t id, std::uint8_t function, const Reply& reply,
                  const FaultDecision& faults, WireReply& out) {
    std::size_t start = 0;
    if (faults.Has(FaultKind::Garbage)) {
        std::copy(kGarbage.begin(), kGarbage.end(), out.bytes.begin());
        start = kGarbage.size();
    }
    char* frame = reinterpret_cast<char*>(out.bytes.data() + start);
    const std::uint16_t n =
        reply.exception
            ? protocol::BuildExceptionFrame(frame, id, function, reply.code)
            : protocol::BuildFrame(frame, id, function, reply.body.data(), reply.length);
    const std::size_t lrcAt = n - 4u;
    if (faults.Has(FaultKind::Lrc)) {
        std::uint16_t cursor = static_cast<std::uint16_t>(lrcAt);
        std::uint8_t lrc = 0;
        protocol::DecodeHexByte(lrc, frame, cursor);
        cursor = static_cast<std::uint16_t>(lrcAt);
        protocol::EncodeHexByte(static_cast<std::uint8_t>(lrc + 1), frame, cursor);
    }
    if (faults.Has(FaultKind::Corrupt)) {
        // A body byte when there is one, else the last byte in front of the LRC.
        const std::size_t at = !reply.exception && reply.length > 0
                                   ? kFrameBodyStart + 2 * (faults.pick % reply.length)
                                   : lrcAt - 2;
        frame[at] = FlipHexDigit(frame[at]);
    }
    if (faults.Has(FaultKind::LowerHex)) {
        for (std::size_t i = 1; i + 2 < n; ++i) {
            if (frame[i] >= 'A' && frame[i] <= 'F') frame[i] = static_cast<char>(frame[i] | 0x20);
        }
    }
    out.size = static_cast<std::uint16_t>(start + n);
}

// UDP carries no check of its own: a false check is a trailing byte the workstation takes for
// the LRC of what precedes it.
void EncodeDatagram(std::uint8_t id, std::uint8_t function, const Reply& reply,
                    const FaultDecision& faults, WireReply& out) {
    std::uint8_t* d = out.bytes.data();
    std::size_t n = kDatagramHeaderSize;
    d[n++] = id;
    if (reply.exception) {
        d[n++] = static_cast<std::uint8_t>(function | protocol::kExceptionFlag);
        d[n++] = reply.code;
    } else {
        d[n++] = function;
        d[n++] = static_cast<std::uint8_t>(reply.length >> 8);
        d[n++] = static_cast<std::uint8_t>(reply.length & 0xFF);
        std::memcpy(d + n, reply.body.data(), reply.length);
        n += reply.length;
    }
    if (faults.Has(FaultKind::Corrupt)) {
        // A datagram damaged in its payload never gets past the network's own checksum, and
        // the protocol carries no check over UDP. What can reach the workstation damaged is a
        // reply the NC built wrongly: its length field (or an exception's function code) no
        // longer matches what follows.
        d[kDatagramHeaderSize + (reply.exception ? 1 : 3)] ^= 0xFF;
    }
    if (faults.Has(FaultKind::Lrc)) {
        const std::uint8_t lrc =
            protocol::BinaryLrc(d + kDatagramHeaderSize, n - kDatagramHeaderSize);
        d[n++] = static_cast<std::uint8_t>(lrc + 1);
    }
    const std::size_t following = n - kDatagramHeaderSize;
    d[0] = d[1] = d[2] = d[3] = 0;
    d[4] = static_cast<std::uint8_t>(following >> 8);
    d[5] = static_cast<std::uint8_t>(following & 0xFF);
    out.size = static_cast<std::uint16_t>(n);
}

}  // namespace

void EncodeReply(LinkKind link, std::uint8_t id, std::uint8_t function, const Reply& reply,
                 const FaultDecision& faults, std::uint32_t delayMs, WireReply& out) {
    out.size = 0;
    out.copies = 0;
    out.delayMs = 0;
    if (faults.Has(FaultKind::Drop)) return;
    const std::uint8_t replyId =
        faults.Has(FaultKind::WrongId) ? static_cast<std::uint8_t>(id + 1) : id;
    if (link == LinkKind::Serial) {
        EncodeSerial(replyId, function, reply, faults, out);
    } else {
        EncodeDatagram(replyId, function, reply, faults, out);
    }
    out.copies = faults.Has(FaultKind::Duplicate) ? 2 : 1;
    out.delayMs = faults.Has(FaultKind::Delay) ? delayMs : 0;
}

}  // namespace ncferry::sim
