#include "protocol/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "protocol/fake_link.h"

namespace ncferry::protocol {
namespace {

using testing::Exception;
using testing::FakeLink;
using testing::Reply;
using Clock = std::chrono::steady_clock;

// The engine reads a millisecond clock, so its waits may end up to a millisecond early.
void ExpectWaitedAtLeast(Clock::time_point start, int ms) {
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms - 1));
}

struct EngineFixture : ::testing::Test {
    TransactionEngine engine;
    FakeLink link;
    std::array<std::uint8_t, kMaxBodyLength> buffer{};
    std::uint16_t length = 0;

    void Bind(std::int32_t timeout, std::int32_t retries) {
        engine.SetLinkSettings(1, timeout, retries);
        link.Bind(engine);
    }
    void Request(std::initializer_list<std::uint8_t> body) {
        std::copy(body.begin(), body.end(), buffer.begin());
        length = static_cast<std::uint16_t>(body.size());
    }
    ResultCode Command() { return engine.CommandExchange(1, length, buffer); }
};

TEST_F(EngineFixture, SilentNcIsAskedRetriesPlusOneTimes) {
    for (int retries : {5, 0, -3}) {
        link.sent.clear();
        Bind(0, retries);
        Request({0, 0, 0, 0});
        EXPECT_EQ(Command(), result::kNoReply);
        EXPECT_EQ(link.sent.size(), static_cast<std::size_t>(std::max(retries, 0) + 1)) << retries;
    }
}

TEST_F(EngineFixture, EmptySlotsAnswerNoReplyWithoutCalls) {
    FakeLink early;
    early.Bind(engine);  // bound before the first settings: emptied by them
    engine.SetLinkSettings(1, 0, 5);
    Request({1, 2, 3});
    EXPECT_EQ(Command(), result::kNoReply);
    EXPECT_TRUE(early.sent.empty());
    EXPECT_EQ(early.receives, 0);
    // Later settings keep what is bound.
    link.Bind(engine);
    engine.SetLinkSettings(1, 0, 0);
    EXPECT_EQ(Command(), result::kNoReply);
    EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(EngineFixture, ResendCarriesTheFirstRequestExactly) {
    Bind(0, 5);
    std::string bad = Reply(1, 0x24, {9, 9, 9, 9});
    bad[bad.size() - 3] ^= 1;  // spoil the LRC
    link.frames = {bad, Reply(1, 0x24, {7, 7})};
    Request({0xAB, 0xCD, 0, 1});
    EXPECT_EQ(Command(), result::kOk);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[0], link.sent[1]);
    EXPECT_EQ(link.sent[0], Reply(1, 0x24, {0xAB, 0xCD, 0, 1}));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer[0], 7);
}

TEST_F(EngineFixture, ExceptionIsRetriedThenReturned) {
    Bind(0, 5);
    for (int i = 0; i < 6; ++i) link.frames.push_back(Exception(1, 0x24, 6));
    Request({1, 2, 3, 4});
    EXPECT_EQ(Command(), 6);
    EXPECT_EQ(link.sent.size(), 6u);
}

// An exception reply is a refusal whatever its code: code 0 must not pass for success (the
// buffer still holds the request, which a caller would take for the reply).
TEST_F(EngineFixture, ExceptionCodeZeroIsARefusalNotSuccess) {
    Bind(0, 1);
    link.frames = {Exception(1, 0x24, 0), Exception(1, 0x24, 0)};
    Request({5, 6, 7});
    EXPECT_EQ(Command(), result::kExceptionWithoutCode);
    EXPECT_EQ(link.sent.size(), 2u);  // retried like any refusal
    EXPECT_EQ(length, 3);
    EXPECT_EQ(buffer[0], 5);
}

TEST_F(EngineFixture, RequestLengthBound) {
    Bind(0, 0);
    length = 1025;
    EXPECT_EQ(Command(), result::kRequestTooLong);
    EXPECT_TRUE(link.sent.empty());
    length = 1024;
    EXPECT_EQ(engine.DataExchange(1, length, buffer), result::kNoReply);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].size(), 2061u);
    EXPECT_EQ(link.sent[0].substr(0, 9), ":01250400");
}

TEST_F(EngineFixture, AnnouncedOversizeBodyFailsBeforeDecoding) {
    Bind(0, 0);
    link.frames = {":01240401" + std::string(20, '7') + "00\r\n"};
    Request({0x11, 0x22});
    EXPECT_EQ(Command(), result::kBodyTooLong);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer[0], 0x11);
}

TEST_F(EngineFixture, BodyPastTheReplyBufferIsNeverReadBeyondIt) {
    Bind(0, 0);
    // 1019 announced bytes: the LRC pair would start at the buffer's last character.
    std::string f = ":012403FB";
    f += std::string(kReplyFrameCapacity - f.size() - 2, 'A');
    f += "\r\n";
    ASSERT_EQ(f.size(), kReplyFrameCapacity);
    link.frames = {f};
    Request({0});
    EXPECT_EQ(Command(), result::kLrcMismatch);
}

// Byte mode: every reply below arrives whole on the line, then the line goes quiet.
struct ValidationCase {
    const char* name;
    std::string reply;
    ResultCode expected;
    friend void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }
};

class Validation : public EngineFixture, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, CodeOfTheReply) {
    Bind(30, 0);
    link.bytes = GetParam().reply;
    Request({0, 0, 0, 0});
    EXPECT_EQ(Command(), GetParam().expected);
    EXPECT_EQ(link.sent.size(), 1u);
}

std::string Spoil(std::string f, std::size_t fromEnd, char c) {
    f[f.size() - fromEnd] = c;
    return f;
}

// Replaces the closing CR LF.
std::string Ending(std::string f, const char* ending) { return f.substr(0, f.size() - 2) + ending; }

INSTANTIATE_TEST_SUITE_P(
    Engine, Validation,
    ::testing::Values(
        ValidationCase{"Valid", Reply(1, 0x24, {1, 2}), 0},
        ValidationCase{"LowerCase", ":01240002abcd" "61\r\n", 0},
        ValidationCase{"GarbageBeforeStart", "xyz\x01" + Reply(1, 0x24, {}), 0},
        ValidationCase{"SecondStartRestarts", ":0124" + Reply(1, 0x24, {3}), 0},
        ValidationCase{"NoStartSign", "01240000DB\r\n", result::kBadStartSign},
        ValidationCase{"OtherDevice", Reply(2, 0x24, {}), result::kWrongDeviceId},
        ValidationCase{"TooLong", ":01240401\r\n", result::kBodyTooLong},
        ValidationCase{"BadLrc", Spoil(Reply(1, 0x24, {1}), 3, '0'), result::kLrcMismatch},
        ValidationCase{"NoCr", Ending(Reply(1, 0x24, {1}), "x\n"), result::kNoCr},
        ValidationCase{"NoLf", Ending(Reply(1, 0x24, {1}), "\rx\n"), result::kNoLf},
        ValidationCase{"ExceptionBadLrc", ":01A40656\r\n", result::kExceptionLrcMismatch},
        ValidationCase{"ExceptionNoCr", Ending(Exception(1, 0x24, 6), "x\n"), result::kExceptionNoCr},
        ValidationCase{"ExceptionNoLf", Ending(Exception(1, 0x24, 6), "\rx\n"),
                       result::kExceptionNoLf},
        ValidationCase{"Exception", Exception(1, 0x24, 0xE2), 0xE2},
        ValidationCase{"OtherFunction", Reply(1, 0x25, {}), result::kWrongFunction},
        ValidationCase{"ExceptionOfOtherFunction", Exception(1, 0x25, 1), result::kWrongFunction},
        ValidationCase{"Silent", "", result::kNoReply},
        ValidationCase{"NeverEnds", ":01240000DB\r", result::kNoReply}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineFixture, LongReplyWrapsOverItsStartSign) {
    Bind(50, 0);
    link.bytes = ":01240000" + std::string(2100, '0') + "\r\n";
    Request({0});
    EXPECT_EQ(Command(), result::kBadStartSign);
}

TEST_F(EngineFixture, ByteModeWaitsOutASilentLine) {
    Bind(120, 0);
    const auto start = Clock::now();
    EXPECT_EQ(Command(), result::kNoReply);
    ExpectWaitedAtLeast(start, 120);
}

TEST_F(EngineFixture, ChatteringLineKeepsTheReadGoingUntilItPauses) {
    engine.SetLinkSettings(1, 20, 0);
    link.Bind(engine);
    const auto start = Clock::now();
    // A line that sends bytes without LF for 150 ms, far past the 20 ms time-out.
    engine.SetReceiveFrameFn([&](char*, std::int32_t&) {
        return Clock::now() - start < std::chrono::milliseconds(150) ? std::uint8_t{'7'} : kNoData;
    });
    EXPECT_EQ(Command(), result::kNoReply);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(EngineFixture, LineTimeStretchesOnlyByteMode) {
    Bind(20, 0);
    std::uint32_t asked = 0;
    engine.SetLineTimeFn([&](std::uint32_t chars) {
        asked = chars;
        return 150;
    });
    Request({0, 0, 0, 0});
    auto start = Clock::now();
    EXPECT_EQ(Command(), result::kNoReply);
    ExpectWaitedAtLeast(start, 150);
    EXPECT_EQ(asked, 21u + 513u);  // the request just sent plus a full data-block reply

    asked = 0;
    engine.SetLinkSettings(1, 0, 0);  // frame mode keeps its own wait
    link.frames = {Reply(1, 0x24, {})};
    EXPECT_EQ(Command(), result::kOk);
    EXPECT_EQ(asked, 0u);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

// A clock that never waits: a silent poll costs nothing, so long runs of retries are quick.
struct InstantClock final : EngineClock {
    std::int64_t now = 0;
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int32_t ms) override { now += ms; }
};

// A stop lowers the retry count from another thread while an exchange waits on a silent NC;
// the exchange reads the count at every failure and ends once that many retries are spent.
TEST(EngineStop, LoweredRetryCountEndsTheExchangeUnderWay) {
    struct Case {
        int loweredAtAttempt;  // counted from 1
        std::int32_t lowered;
        std::size_t expectedSends;
    };
    const Case cases[] = {
        {3, 5, 6},     // fewer retries spent than the new count: goes on up to it
        {10, 5, 10},   // more spent already: ends at this very failure
        {1, 0, 1},     // no retries: the first failure ends it
        {7, 10, 11},
    };
    for (const Case& c : cases) {
        TransactionEngine engine;
        InstantClock clock;
        engine.SetClock(clock);
        engine.SetLinkSettings(1, 0, 1800);
        std::size_t sends = 0;
        engine.SetSendFrameFn([&](const char*) {
            if (static_cast<int>(++sends) == c.loweredAtAttempt) engine.SetRetryCount(c.lowered);
        });
        engine.SetReceiveFrameFn([](char*, std::int32_t&) { return kNoData; });
        std::array<std::uint8_t, kMaxBodyLength> buffer{};
        std::uint16_t length = 4;
        EXPECT_EQ(engine.DataExchange(1, length, buffer), result::kNoReply);
        EXPECT_EQ(sends, c.expectedSends) << "lowered at attempt " << c.loweredAtAttempt;
    }
}

// The attempt counter is as wide as the count: a count past 65,535 still ends.
TEST(EngineStop, RetryCountsPastSixteenBitsEnd) {
    TransactionEngine engine;
    InstantClock clock;
    engine.SetClock(clock);
    engine.SetLinkSettings(1, 0, 70000);
    std::int64_t sends = 0;
    engine.SetSendFrameFn([&](const char*) { ++sends; });
    engine.SetReceiveFrameFn([](char*, std::int32_t&) { return kNoData; });
    std::array<std::uint8_t, kMaxBodyLength> buffer{};
    std::uint16_t length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, buffer), result::kNoReply);
    EXPECT_EQ(sends, 70001);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using testing::FakeLink;
using testing::Reply;

std::vector<std::uint8_t> Echoing(std::uint32_t block, std::size_t extra = 2) {
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(block >> 24),
                                      static_cast<std::uint8_t>(block >> 16),
                                      static_cast<std::uint8_t>(block >> 8),
                                      static_cast<std::uint8_t>(block)};
    body.resize(4 + extra, 0x5A);
    return body;
}

// A valid reply that echoes another block is a late or repeated one: the same attempt waits
// on for its own reply instead of counting a failure, in frame mode and in byte mode alike.
TEST(EngineEcho, StaleRepliesAreSkippedWithinTheAttempt) {
    for (const bool byteMode : {false, true}) {
        TransactionEngine engine;
        FakeLink link;
        engine.SetLinkSettings(1, byteMode ? 200 : 0, 0);
        link.Bind(engine);
        const std::string stale1 = Reply(1, 0x24, Echoing(3));
        const std::string stale2 = Reply(1, 0x24, Echoing(4));
        const std::string good = Reply(1, 0x24, Echoing(5));
        if (byteMode)
            link.bytes = "noise" + stale1 + stale2 + good;
        else
            link.frames = {stale1, stale2, good};
        std::array<std::uint8_t, kMaxBodyLength> buffer{};
        std::uint16_t length = 4;
        buffer = {0, 0, 0, 5};
        const EchoCheck echo{5, true};
        EXPECT_EQ(engine.CommandExchange(1, length, buffer, &echo), result::kOk) << byteMode;
        EXPECT_EQ(link.sent.size(), 1u) << byteMode;  // no resend for the stale ones
        EXPECT_EQ(engine.StaleReplies(), 2u);
        EXPECT_EQ(length, 6);
        EXPECT_EQ(buffer[3], 5);
    }
}

TEST(EngineEcho, WhatTheCheckTakesAndRefuses) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> reply;
        bool required;
        ResultCode expected;
    };
    const Case cases[] = {
        {"EchoMatches", Echoing(9), true, result::kOk},
        {"OtherEchoOnly", Echoing(8), false, result::kEchoMismatch},
        {"EmptyBodyOfAWrite", {}, false, result::kOk},
        {"ShortBodyOfAWrite", {0, 9}, false, result::kOk},
        {"ShortBodyOfARead", {0, 9}, true, result::kEchoMismatch},
    };
    for (const Case& c : cases) {
        TransactionEngine engine;
        FakeLink link;
        engine.SetLinkSettings(1, 0, 1);
        link.Bind(engine);
        link.frames = {Reply(1, 0x25, c.reply), "", Reply(1, 0x25, c.reply), ""};
        std::array<std::uint8_t, kMaxBodyLength> buffer{0, 0, 0, 9};
        std::uint16_t length = 4;
        const EchoCheck echo{9, c.required};
        EXPECT_EQ(engine.DataExchange(1, length, buffer, &echo), c.expected) << c.name;
        if (c.expected != result::kOk) {
            EXPECT_EQ(link.sent.size(), 2u) << c.name;  // each attempt waited out, then resent
            EXPECT_EQ(length, 4) << c.name;              // the request, not the stale reply
        }
    }
}

// A flood of stale replies cannot hold an attempt open for ever.
TEST(EngineEcho, StaleRepliesPerAttemptAreBounded) {
    TransactionEngine engine;
    FakeLink link;
    engine.SetLinkSettings(1, 0, 0);
    link.Bind(engine);
    for (int i = 0; i < 100; ++i) link.frames.push_back(Reply(1, 0x24, Echoing(1)));
    std::array<std::uint8_t, kMaxBodyLength> buffer{0, 0, 0, 2};
    std::uint16_t length = 4;
    const EchoCheck echo{2, true};
    EXPECT_EQ(engine.CommandExchange(1, length, buffer, &echo), result::kEchoMismatch);
    EXPECT_EQ(engine.StaleReplies(), static_cast<std::uint64_t>(kStaleRepliesPerAttempt));
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using testing::Exception;
using testing::FakeLink;
using testing::Reply;

// A reply may still be owed only after an attempt that got none, or none whole: the link is
// made fresh before the next new request then, and never otherwise (not before a resend, not
// after refusals, not after a reply from another device).
TEST(EngineLateReply, FenceComesOnlyBeforeANewRequestAfterAnUnansweredAttempt) {
    TransactionEngine engine;
    FakeLink link;
    engine.SetLinkSettings(1, 0, 2);
    link.Bind(engine);
    std::vector<std::string> events;
    engine.SetFenceFn([&] {
        events.push_back("fence");
        return true;
    });
    engine.SetSendFrameFn([&](const char*) { events.push_back("send"); });
    const std::string good = Reply(1, 0x24, {0, 0, 0, 0});
    const struct {
        const char* name;
        std::vector<std::string> frames;  // one receive each
        std::vector<std::string> expected;
    } steps[] = {
        {"answered", {good}, {"send"}},
        {"silent, then answered", {"", good}, {"send", "send"}},
        {"after a silent attempt", {good}, {"fence", "send"}},
        {"answered again", {good}, {"send"}},
        {"refused every time", {Exception(1, 0x24, 6), Exception(1, 0x24, 6), Exception(1, 0x24, 6)},
         {"send", "send", "send"}},
        {"after refusals", {good}, {"send"}},
        {"garbled, then answered", {":0124000000\r\n", good}, {"send", "send"}},
        {"after a garbled reply", {good}, {"fence", "send"}},
    };
    for (const auto& s : steps) {
        events.clear();
        link.frames.assign(s.frames.begin(), s.frames.end());
        std::array<std::uint8_t, kMaxBodyLength> buffer{};
        std::uint16_t length = 4;
        engine.CommandExchange(1, length, buffer);
        EXPECT_EQ(events, s.expected) << s.name;
    }
    // Owed by device 1: a request to device 2 needs no fence, and device 1's still does.
    link.frames = {"", Reply(1, 0x24, {})};
    std::array<std::uint8_t, kMaxBodyLength> buffer{};
    std::uint16_t length = 4;
    engine.CommandExchange(1, length, buffer);
    events.clear();
    link.frames = {Reply(2, 0x24, {})};
    length = 4;
    engine.CommandExchange(2, length, buffer);
    EXPECT_EQ(events, (std::vector<std::string>{"send"}));
}

// Without a link that can renew itself, what arrives before the new request is dropped: in
// byte mode until the line has been quiet for twice the time-out.
TEST(EngineLateReply, ByteModeDropsWhatArrivesUntilTheLineFallsQuiet) {
    TransactionEngine engine;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    constexpr int kTimeout = 40;
    engine.SetLinkSettings(1, kTimeout, 1);
    int sends = 0;
    std::int64_t secondSendAt = 0;
    std::string pending;
    engine.SetSendFrameFn([&](const char*) {
        ++sends;
        if (sends == 2) pending = Reply(1, 0x24, {0, 0, 0, 2, 'A'});  // the resend's reply
        if (sends == 3) {
            secondSendAt = since();
            pending += Reply(1, 0x24, {0, 0, 0, 2, 'B'});
        }
    });
    bool lateSent = false;
    std::int64_t lateAt = 0;
    engine.SetReceiveFrameFn([&](char*, std::int32_t&) -> std::uint8_t {
        // The first attempt's reply comes 20 ms after the exchange ended.
        if (sends == 2 && pending.empty() && !lateSent) {
            if (lateAt == 0) lateAt = since() + kTimeout / 2;
            if (since() >= lateAt) {
                pending = Reply(1, 0x24, {0, 0, 0, 2, 'A'});
                lateSent = true;
            }
        }
        if (pending.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return kNoData;
        }
        const char c = pending.front();
        pending.erase(0, 1);
        return static_cast<std::uint8_t>(c);
    });
    std::array<std::uint8_t, kMaxBodyLength> buffer{0, 0, 0, 2};
    std::uint16_t length = 4;
    ASSERT_EQ(engine.CommandExchange(1, length, buffer), result::kOk);
    EXPECT_EQ(buffer[4], 'A');
    buffer = {0, 0, 0, 2};
    length = 4;
    ASSERT_EQ(engine.CommandExchange(1, length, buffer), result::kOk);
    EXPECT_EQ(buffer[4], 'B');
    EXPECT_TRUE(lateSent);
    EXPECT_GE(secondSendAt, lateAt + 2 * kTimeout - 1);
    EXPECT_EQ(engine.Settles(), 1u);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using testing::Reply;

// A line on a scripted clock: each request's reply arrives a set time after it (or never, or
// only its first characters), other bytes at set times. The engine's waits on the link end at
// the next arrival or after the time asked for, whichever comes first.
struct ScriptedLine final : EngineClock {
    struct Answer {
        std::int64_t afterMs = -1;  // -1: never
        std::size_t chars = std::string::npos;
    };
    std::int64_t now = 0;
    std::vector<Answer> answers;  // one per request sent
    std::vector<std::pair<std::int64_t, std::string>> arrivals;
    std::string waiting;
    std::vector<std::int32_t> waits;
    std::vector<std::int64_t> sentAt;

    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int32_t ms) override { now += ms; }

    void Arrive() {
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        while (!arrivals.empty() && arrivals.front().first <= now) {
            waiting += arrivals.front().second;
            arrivals.erase(arrivals.begin());
        }
    }
    void Bind(TransactionEngine& engine) {
        engine.SetClock(*this);
        engine.SetSendFrameFn([this](const char*) {
            const std::size_t n = sentAt.size();
            sentAt.push_back(now);
            if (n < answers.size() && answers[n].afterMs >= 0) {
                const std::string reply = Reply(1, 0x24, {0, 0, 0, 0}).substr(0, answers[n].chars);
                arrivals.emplace_back(now + answers[n].afterMs, reply);
            }
        });
        engine.SetReceiveFrameFn([this](char*, std::int32_t&) -> std::uint8_t {
            Arrive();
            if (waiting.empty()) return kNoData;
            const char c = waiting.front();
            waiting.erase(0, 1);
            return static_cast<std::uint8_t>(c);
        });
        engine.SetWaitFn([this](std::int32_t ms) {
            waits.push_back(ms);
            Arrive();
            if (!waiting.empty()) return;
            std::int64_t until = now + ms;
            for (const auto& a : arrivals) until = std::min(until, a.first);
            now = std::max(now, until);
        });
    }
};

// Byte mode sleeps on the link for what is left of the attempt, and the link's first byte
// ends that sleep: a silent attempt costs one wait, not one poll per millisecond.
TEST(EngineLinkWait, ByteModeWaitsOnTheLinkForWhatIsLeftOfTheAttempt) {
    using Answer = ScriptedLine::Answer;
    const struct {
        const char* name;
        std::int32_t retries;
        std::vector<Answer> answers;
        ResultCode result;
        std::vector<std::int32_t> waits;
        std::vector<std::int64_t> sentAt;
    } cases[] = {
        {"silent", 0, {{}}, result::kNoReply, {600}, {0}},
        {"answered after 250 ms", 0, {{250}}, result::kOk, {600}, {0}},
        {"half a reply, then silence", 0, {{100, 9}}, result::kNoReply, {600, 500}, {0}},
        {"silent, the resend answered at once", 1, {{}, {0}}, result::kOk, {600}, {0, 600}},
        {"silent twice", 1, {{}, {}}, result::kNoReply, {600, 600}, {0, 600}},
    };
    for (const auto& c : cases) {
        TransactionEngine engine;
        ScriptedLine line;
        engine.SetLinkSettings(1, 600, c.retries);
        line.answers = c.answers;
        line.Bind(engine);
        std::array<std::uint8_t, kMaxBodyLength> buffer{};
        std::uint16_t length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, buffer), c.result) << c.name;
        EXPECT_EQ(line.waits, c.waits) << c.name;
        EXPECT_EQ(line.sentAt, c.sentAt) << c.name;
    }
}

// After an unanswered attempt the next request waits, on the link, until it has been quiet
// for twice the time-out since its last byte, and no longer than four such spans.
TEST(EngineLinkWait, QuietLineFenceSleepsOnTheLinkForTheRestOfItsSpan) {
    std::vector<std::pair<std::int64_t, std::string>> chatter;
    for (std::int64_t at = 150; at <= 1200; at += 150) chatter.emplace_back(at, "x");
    const struct {
        const char* name;
        std::int64_t lateReplyAfter;  // the first request's reply, after it was sent; -1 never
        std::vector<std::pair<std::int64_t, std::string>> arrivals;
        std::int64_t secondSentAt;
    } cases[] = {
        {"nothing comes", -1, {}, 100 + 200},
        {"the late reply at 150 ms", 150, {}, 150 + 200},
        {"a line that never falls quiet", -1, chatter, 100 + 4 * 200},
    };
    for (const auto& c : cases) {
        TransactionEngine engine;
        ScriptedLine line;
        engine.SetLinkSettings(1, 100, 0);
        line.answers = {{c.lateReplyAfter}, {0}};
        line.arrivals = c.arrivals;
        line.Bind(engine);
        std::array<std::uint8_t, kMaxBodyLength> buffer{};
        std::uint16_t length = 4;
        ASSERT_EQ(engine.CommandExchange(1, length, buffer), result::kNoReply) << c.name;
        length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, buffer), result::kOk) << c.name;
        ASSERT_EQ(line.sentAt.size(), 2u) << c.name;
        EXPECT_EQ(line.sentAt[1], c.secondSentAt) << c.name;
        // Every wait of the fence ends at its quiet span's end or the bound, or on a byte.
        for (const std::int32_t w : line.waits) EXPECT_LE(w, 200) << c.name;
        EXPECT_EQ(engine.Settles(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace ncferry::protocol
