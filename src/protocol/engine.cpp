#include "protocol/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace ncferry::protocol {

namespace {

class SteadyClock final : public EngineClock {
public:
    std::int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMs(std::int32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace

EngineClock& SystemEngineClock() {
    static SteadyClock clock;
    return clock;
}

void TransactionEngine::SetLinkSettings(std::uint8_t deviceId, std::int32_t timeoutMs,
                                        std::int32_t retries) {
    deviceId_.store(deviceId);
    timeoutMs_.store(timeoutMs);
    retries_.store(retries);
    if (firstSettings_) {
        firstSettings_ = false;
        receive_ = nullptr;
        send_ = nullptr;
        sendBytes_ = nullptr;
    }
}

bool EchoCheck::Accepts(const std::uint8_t* body, std::uint16_t length) const {
    if (length < 4) return !required;
    std::uint32_t echo = 0;
    std::uint16_t cursor = 0;
    UnpackBigEndian(body, echo, 4, cursor);
    return echo == blockNumber;
}

ResultCode TransactionEngine::CommandExchange(std::uint8_t deviceId, std::uint16_t& length,
                                              Body buffer, const EchoCheck* echo) {
    return Exchange(kCommandFunction, commandSaved_, deviceId, length, buffer, echo);
}

ResultCode TransactionEngine::DataExchange(std::uint8_t deviceId, std::uint16_t& length,
                                           Body buffer, const EchoCheck* echo) {
    return Exchange(kDataFunction, dataSaved_, deviceId, length, buffer, echo);
}

ResultCode TransactionEngine::Exchange(std::uint8_t function, Saved& saved, std::uint8_t deviceId,
                                       std::uint16_t& length, Body buffer,
                                       const EchoCheck* echo) {
    lastAttempts_ = 0;
    lastRefusals_ = 0;
    firstAttemptCode_ = 0;
    if (length > kMaxBodyLength) return result::kRequestTooLong;
    // Without both links there is nothing to talk to.
    if (!receive_ || !send_) return result::kNoReply;

    // A new request never waits where a reply to an earlier one can still arrive: that reply
    // would pass for this one's (block numbers repeat from file to file). Resends of the same
    // request need no such care, as any of their replies answers it.
    if (owed_.test(deviceId)) Settle();

    std::memcpy(saved.body.data(), buffer.data(), length);
    saved.length = length;

    bool owes = false;
    // As wide as the retry count, so no count can wrap it into an endless exchange.
    std::int64_t attempt = 0;
    for (;;) {
        std::memcpy(buffer.data(), saved.body.data(), saved.length);
        length = saved.length;

        // ":", four header pairs, the body's pairs, the LRC pair, CR LF.
        const auto requestChars = static_cast<std::uint16_t>(13 + 2 * length);
        if (!sendBytes_ || !sendBytes_(deviceId, function, {buffer.data(), length})) {
            BuildFrame(request_.data(), deviceId, function, buffer.data(), length);
            send_(request_.data());
        }
        lastAttempts_ = attempt + 1;
        if (observer_) observer_->Sent(function, attempt);

        std::int32_t timeout = timeoutMs_.load();
        if (timeout >= 1 && lineTime_) {
            timeout = std::max(timeout, lineTime_(requestChars + kDataBlockReplyCharacters));
        }

        ResultCode code = result::kNoReply;
        Reply kind = Reply::Invalid;
        // Frame mode waits as long as the link's own receive does: no clock to read.
        const std::int64_t start = timeout >= 1 ? clock_->NowMs() : 0;
        for (int stale = 0; ReceiveFrame(timeout, start);) {
            code = Validate(function, deviceId, length, buffer, kind);
            if (kind != Reply::Normal || !echo || echo->Accepts(buffer.data(), length)) break;
            // A valid reply to something else: this attempt waits on for its own.
            ++staleReplies_;
            if (observer_) observer_->Stale();
            owes = true;
            kind = Reply::Invalid;
            code = result::kEchoMismatch;
            std::memcpy(buffer.data(), saved.body.data(), saved.length);
            length = saved.length;
            if (++stale >= kStaleRepliesPerAttempt) break;
        }
        // Nothing, or nothing whole, came: this attempt's reply may still be on its way.
        if (kind == Reply::Invalid) owes = true;
        if (kind == Reply::Exception) ++lastRefusals_;
        if (kind == Reply::Normal) {
            if (owes) owed_.set(deviceId);
            if (observer_) observer_->Accepted();
            return result::kOk;
        }
        // A refusal is never success, whatever code it carries.
        if (code == result::kOk) code = ResultCode::Refusal(result::kExceptionWithoutCode);
        if (attempt == 0) firstAttemptCode_ = code;

        // A valid exception reply counts as a failed attempt like any other. The count is read
        // afresh each time: a stop lowers it from another thread to end this exchange early.
        const bool last = attempt >= retries_.load();
        if (observer_) observer_->Failed(code, attempt, !last);
        if (last) {
            if (owes) owed_.set(deviceId);
            return code;
        }
        ++attempt;
    }
}

void TransactionEngine::Settle() {
    owed_.reset();
    ++settles_;
    if (fence_ && fence_()) return;
    std::int32_t length = 0;
    const std::int32_t timeout = timeoutMs_.load();
    if (timeout < 1) {
        // Frame mode: each receive waits as long as the link itself waits.
        for (int i = 0; i < kSettleFrames && receive_(reply_.data(), length) != kNoData; ++i) {
        }
        return;
    }
    const std::int64_t quiet = static_cast<std::int64_t>(timeout) * kQuietTimeouts;
    const std::int64_t start = clock_->NowMs();
    std::int64_t lastByte = start;
    char scratch[4];
    const std::int64_t bound = start + quiet * kSettleBound;
    for (;;) {
        const bool got = receive_(scratch, length) != kNoData;
        const std::int64_t now = clock_->NowMs();
        if (got) {
            lastByte = now;
        } else if (now - lastByte >= quiet) {
            return;
        }
        if (now >= bound) return;
        // Nothing waiting: sleep on the line until the quiet span or the bound is over.
        if (!got && wait_) {
            const std::int64_t left = std::min(lastByte + quiet, bound) - now;
            wait_(static_cast<std::int32_t>(std::min<std::int64_t>(left, INT32_MAX)));
        }
    }
}

ResultCode TransactionEngine::Validate(std::uint8_t function, std::uint8_t deviceId,
                                       std::uint16_t& length, Body buffer,
                                       Reply& kind) const {
    kind = Reply::Invalid;
    const char* frame = reply_.data();
    std::uint16_t cursor = 0;
    if (frame[cursor++] != kFrameStart) return result::kBadStartSign;

    std::uint8_t byte = 0;
    DecodeHexByte(byte, frame, cursor);
    if (byte != deviceId) return result::kWrongDeviceId;

    std::uint8_t code = 0;
    DecodeHexByte(code, frame, cursor);

    if (code == function) {
        std::uint8_t high = 0;
        std::uint8_t low = 0;
        DecodeHexByte(high, frame, cursor);
        DecodeHexByte(low, frame, cursor);
        const std::uint16_t announced = static_cast<std::uint16_t>(high * 256 + low);
        if (announced > kMaxBodyLength) return result::kBodyTooLong;
        // Past 1017 body bytes the LRC pair and CR LF no longer fit the reply buffer; such a
        // reply cannot be whole, so it fails as a verify error without reading past the end.
        const std::size_t lrcAt = cursor + 2u * announced;
        length = announced;
        if (lrcAt + 2 > kReplyFrameCapacity) {
            const std::uint16_t fit = static_cast<std::uint16_t>((kReplyFrameCapacity - cursor) / 2);
            for (std::uint16_t i = 0; i < fit; ++i) DecodeHexByte(buffer[i], frame, cursor);
            return result::kLrcMismatch;
        }
        // The LRC over the pairs from position 1 is that of the bytes they decode to: summed
        // while decoding rather than decoded twice.
        const std::uint8_t bodySum = DecodeHexBytes(frame + cursor, announced, buffer.data());
        cursor = static_cast<std::uint16_t>(cursor + 2 * announced);
        const auto lrc = static_cast<std::uint8_t>(0 - (byte + code + high + low + bodySum));
        std::uint8_t received = 0;
        DecodeHexByte(received, frame, cursor);
        if (lrc != received) return result::kLrcMismatch;
        if (cursor >= kReplyFrameCapacity || frame[cursor++] != kCr) return result::kNoCr;
        if (cursor >= kReplyFrameCapacity || frame[cursor] != kLf) return result::kNoLf;
        kind = Reply::Normal;
        return result::kOk;
    }

    if (code == (function | kExceptionFlag)) {
        std::uint8_t exception = 0;
        DecodeHexByte(exception, frame, cursor);
        const std::uint8_t lrc = FrameLrc(frame + 1, static_cast<std::uint16_t>(cursor - 1));
        std::uint8_t received = 0;
        DecodeHexByte(received, frame, cursor);
        if (lrc != received) return result::kExceptionLrcMismatch;
        if (frame[cursor++] != kCr) return result::kExceptionNoCr;
        if (frame[cursor] != kLf) return result::kExceptionNoLf;
        // Even an exception code of 0 is a refusal, retried and reported like any other.
        kind = Reply::Exception;
        return ResultCode::Refusal(exception);
    }
    return result::kWrongFunction;
}

bool TransactionEngine::ReceiveFrame(std::int32_t timeoutMs, std::int64_t startMs) {
    replyLength_ = 0;
    frameComplete_ = false;

    if (timeoutMs < 1) {
        std::memset(reply_.data(), 0, reply_.size());
        std::int32_t length = 0;
        if (receive_(reply_.data(), length) == kNoData) {
            clock_->SleepMs(1);
            return false;
        }
        // A link must never report more than the buffer holds; a wrong length is no frame.
        if (length < 3 || length > static_cast<std::int32_t>(reply_.size())) return false;
        return reply_[0] == kFrameStart && reply_[length - 2] == kCr && reply_[length - 1] == kLf;
    }

    std::int64_t elapsed = clock_->NowMs() - startMs;
    char scratch[4];
    std::int32_t scratchLength = 0;
    while (!frameComplete_ && elapsed < timeoutMs) {
        const std::uint8_t ch = receive_(scratch, scratchLength);
        if (ch == static_cast<std::uint8_t>(kFrameStart)) replyLength_ = 0;
        if (replyLength_ >= kReplyFrameCapacity) replyLength_ = 0;
        if (ch == static_cast<std::uint8_t>(kLf)) frameComplete_ = true;
        if (ch == kNoData) {
            elapsed = clock_->NowMs() - startMs;
            if (wait_ && elapsed < timeoutMs) wait_(static_cast<std::int32_t>(timeoutMs - elapsed));
        } else {
            reply_[replyLength_++] = static_cast<char>(ch);
        }
    }
    return frameComplete_;
}

}  // namespace ncferry::protocol
