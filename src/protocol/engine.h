// Transaction engine: one request/response exchange with an NC, with validation and retries.
//
// The engine knows no port or socket. A link is bound to it as a receive function and a send
// function; `LinkSettings` tune it. One instance serves the whole application and runs one
// exchange at a time; it takes no locks, so callers keep exchanges from overlapping.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>

#include "protocol/codec.h"
#include "protocol/result_code.h"

namespace ncferry::protocol {

// What a receive function returns when nothing came.
inline constexpr std::uint8_t kNoData = 0xFF;

// Byte mode: returns one received byte or kNoData (buffer and length are scratch).
// Frame mode: writes one whole frame into buffer (2048 characters), sets length, returns
// anything but kNoData; or returns kNoData when no frame came.
using ReceiveFrameFn = std::function<std::uint8_t(char* buffer, std::int32_t& length)>;
// Sends a whole frame; the link finds its end at the first LF.
using SendFrameFn = std::function<void(const char* frame)>;
// Sends a request as the bytes its frame stands for (device ID, function, body), for a link
// that carries them in binary anyway: the frame's text would only be written to be decoded
// again. False when the active link wants the frame; the engine then sends that.
using SendBytesFn = std::function<bool(std::uint8_t deviceId, std::uint8_t function,
                                       std::span<const std::uint8_t> body)>;
// Makes the link fresh before a new request while a reply to an earlier one may still come:
// true when the link saw to it (a new socket on another port), false when the engine must let
// the line fall quiet instead.
using FenceFn = std::function<bool()>;
// Milliseconds the active link needs to carry `characters` characters, margin included; 0 when
// the link sets no such bound.
using LineTimeFn = std::function<std::int32_t(std::uint32_t characters)>;
// Byte mode: waits up to `ms` milliseconds for the link to have input, and returns as soon as
// it has some, so a reply's bytes are taken the moment they come, not at the next poll.
using WaitFn = std::function<void(std::int32_t ms)>;

// The engine's sense of time: a millisecond clock and the pause after a silent poll. Tests and
// fuzzing put in one that does not wait.
class EngineClock {
public:
    virtual ~EngineClock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int32_t ms) = 0;
};

// The steady clock and a real sleep.
EngineClock& SystemEngineClock();

// Characters of a reply carrying a full data block (4 + 246 body bytes).
inline constexpr std::uint32_t kDataBlockReplyCharacters = 13 + 2 * (4 + 246);

// What the reply to a file-service request must echo: every body there opens with the block
// number it answers. A valid reply that echoes another number is a late or repeated reply to
// something else; it is dropped and the same attempt waits on for the right one.
struct EchoCheck {
    std::uint32_t blockNumber = 0;
    // A reply too short to hold a block number fails the check too (reads); otherwise it is
    // taken as it is (writes, which an NC may answer with an empty body).
    bool required = false;

    bool Accepts(const std::uint8_t* body, std::uint16_t length) const;
};

// Watches the exchanges as they happen: the tool's verbose mode prints each failed attempt and
// measures the round trips. Called on the exchanging thread; must not exchange itself.
class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // A request went out; `attempt` counts from 0.
    virtual void Sent(std::uint8_t function, std::int64_t attempt) = 0;
    // The valid reply the request waited for arrived.
    virtual void Accepted() = 0;
    // A valid reply that echoed another block number was dropped.
    virtual void Stale() = 0;
    // The attempt failed with `code` (kNoReply: nothing came in time); `retrying` tells
    // whether another attempt follows.
    virtual void Failed(ResultCode code, std::int64_t attempt, bool retrying) = 0;
};

// At most this many stale replies are dropped within one attempt; more fail it.
inline constexpr int kStaleRepliesPerAttempt = 16;

// A line with a reply still owed is taken as quiet once nothing came for this many time-outs;
// the wait ends after kSettleBound such spans even on a line that never falls quiet.
inline constexpr std::int32_t kQuietTimeouts = 2;
inline constexpr std::int32_t kSettleBound = 4;
// Frame mode without a fence: at most this many waiting frames are dropped.
inline constexpr int kSettleFrames = 64;

class TransactionEngine {
public:
    using Body = std::span<std::uint8_t, kMaxBodyLength>;

    // Stores the three values. The first call also empties both link slots, so start-up sets
    // the settings first and binds the links after.
    void SetLinkSettings(std::uint8_t deviceId, std::int32_t timeoutMs, std::int32_t retries);
    void SetReceiveFrameFn(ReceiveFrameFn fn) { receive_ = std::move(fn); }
    void SetSendFrameFn(SendFrameFn fn) { send_ = std::move(fn); }
    // Optional: tried before the frame is built (see SendBytesFn).
    void SetSendBytesFn(SendBytesFn fn) { sendBytes_ = std::move(fn); }
    // Optional: lets byte mode wait at least as long as the line needs at its speed.
    void SetLineTimeFn(LineTimeFn fn) { lineTime_ = std::move(fn); }
    // Optional: a link that can shed replies owed to earlier requests at once.
    void SetFenceFn(FenceFn fn) { fence_ = std::move(fn); }
    // Optional: byte mode waits on the link between its polls; without it, it polls on.
    void SetWaitFn(WaitFn fn) { wait_ = std::move(fn); }
    void SetClock(EngineClock& clock) { clock_ = &clock; }
    // Optional; nullptr removes it.
    void SetObserver(ExchangeObserver* observer) { observer_ = observer; }

    // The retry count alone, safe from any thread. An exchange under way reads the count at
    // each failed attempt, so lowering it ends that exchange at its next failure once that
    // many retries are spent: this is how a stop cuts a long wait short.
    void SetRetryCount(std::int32_t retries) { retries_.store(retries); }

    // Function code 0x24: commands and reads. With `echo`, replies that do not echo its block
    // number are skipped (see EchoCheck).
    ResultCode CommandExchange(std::uint8_t deviceId, std::uint16_t& length, Body buffer,
                               const EchoCheck* echo = nullptr);
    // Function code 0x25: data sent to the NC.
    ResultCode DataExchange(std::uint8_t deviceId, std::uint16_t& length, Body buffer,
                            const EchoCheck* echo = nullptr);

    // Valid replies dropped as stale since the engine was made.
    std::uint64_t StaleReplies() const { return staleReplies_; }
    // Times the link was made fresh, or waited quiet, before a new request because a reply to
    // an earlier one might still come.
    std::uint64_t Settles() const { return settles_; }
    // Requests the last exchange sent, and how its first attempt failed (0: it did not). A
    // first attempt that got no valid reply may have been carried out all the same.
    std::int64_t LastAttempts() const { return lastAttempts_; }
    // Attempts of the last exchange the NC refused (valid exception replies).
    std::int64_t LastRefusals() const { return lastRefusals_; }
    ResultCode FirstAttemptCode() const { return firstAttemptCode_; }

    std::uint8_t DeviceId() const { return deviceId_.load(); }
    std::int32_t TimeoutMs() const { return timeoutMs_.load(); }
    std::int32_t RetryCount() const { return retries_.load(); }

private:
    struct Saved {
        std::array<std::uint8_t, kMaxBodyLength> body{};
        std::uint16_t length = 0;
    };

    // What a received frame turned out to be.
    enum class Reply : std::uint8_t { Invalid, Normal, Exception };

    ResultCode Exchange(std::uint8_t function, Saved& saved, std::uint8_t deviceId,
                        std::uint16_t& length, Body buffer, const EchoCheck* echo);
    // Checks the reply in the reply buffer.
    ResultCode Validate(std::uint8_t function, std::uint8_t deviceId, std::uint16_t& length,
                        Body buffer, Reply& kind) const;
    // Sheds every reply that may still be owed to an earlier request: a new socket, or a wait
    // until the line falls quiet with whatever arrives dropped.
    void Settle();
    // Waits for a frame until `timeoutMs` past `startMs` (byte mode) or for one receive call
    // (frame mode).
    bool ReceiveFrame(std::int32_t timeoutMs, std::int64_t startMs);

    std::atomic<std::uint8_t> deviceId_{0};
    std::atomic<std::int32_t> timeoutMs_{0};
    std::atomic<std::int32_t> retries_{0};
    bool firstSettings_ = true;

    ReceiveFrameFn receive_;
    SendFrameFn send_;
    SendBytesFn sendBytes_;
    LineTimeFn lineTime_;
    FenceFn fence_;
    WaitFn wait_;
    EngineClock* clock_ = &SystemEngineClock();
    ExchangeObserver* observer_ = nullptr;

    std::array<char, kRequestFrameCapacity> request_{};
    std::array<char, kReplyFrameCapacity> reply_{};
    std::uint16_t replyLength_ = 0;
    bool frameComplete_ = false;
    Saved commandSaved_;
    Saved dataSaved_;
    std::uint64_t staleReplies_ = 0;
    std::uint64_t settles_ = 0;
    // Device IDs an earlier request of which may still be answered: one of its attempts got
    // no reply, or a garbled one, in time. The NC sends one reply per request frame, so only
    // such a reply can come late; a valid reply from another ID never passes the ID check.
    std::bitset<256> owed_;
    std::int64_t lastAttempts_ = 0;
    std::int64_t lastRefusals_ = 0;
    ResultCode firstAttemptCode_ = 0;
};

}  // namespace ncferry::protocol
