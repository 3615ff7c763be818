// The DNC stream as the NC takes it, through a device with a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "sim/block_client.h"
#include "sim/exception_codes.h"
#include "sim/memory_tree.h"
#include "sim/nc_device.h"

namespace ncferry::sim {
namespace {

using namespace std::chrono_literals;
using testing::BlockBody;
using testing::Bytes;
using testing::CountFor;
using testing::HeaderBody;
using testing::kAbort;
using testing::Pattern;

constexpr std::uint8_t kData = 0x25;

// What the reply to a data block says: echo, abnormal code, taken.
struct DncReply {
    std::uint8_t code = 0;
    std::uint32_t echo = 0;
    std::int32_t abnormal = 0;
    bool taken = false;
    std::size_t stateBytes = 0;
};

class DncTest : public ::testing::Test {
  protected:
    void Make(DncSettings dnc, Bytes state = {}) {
        DeviceSettings settings;
        settings.dnc = dnc;
        if (!state.empty()) {
            ASSERT_TRUE(settings.state.Assign(state));
        }
        device_ = std::make_unique<NcDevice>(
            std::make_unique<MemoryTree>(), settings, [this](std::span<const std::uint8_t> text) {
                taken_.insert(taken_.end(), text.begin(), text.end());
            });
    }
    std::uint8_t Header(std::size_t size) {
        device_->Respond(kData,
                         HeaderBody(CountFor(size), static_cast<std::uint32_t>(size), "%NetDNCRun"),
                         now_, reply_);
        return reply_.exception ? reply_.code : 0;
    }
    DncReply Offer(std::uint32_t block, const Bytes& data) {
        device_->Respond(kData, BlockBody(block, data), now_, reply_);
        DncReply r;
        if (reply_.exception) {
            r.code = reply_.code;
            return r;
        }
        const auto body = reply_.Body();
        r.echo = testing::GetBe32(body, 0);
        r.stateBytes = body.size() - 4;
        if (body.size() >= 4 + 16) {
            r.abnormal = static_cast<std::int32_t>(body[12] | body[13] << 8 | body[14] << 16 |
                                                   static_cast<std::uint32_t>(body[15]) << 24);
            r.taken = body[4 + 15] != 0;
        }
        return r;
    }
    // Offers block n until it is taken, advancing the clock by `step` between offers; returns
    // how many offers were answered "not taken".
    int OfferUntilTaken(std::uint32_t block, const Bytes& data, std::chrono::milliseconds step) {
        for (int refused = 0; refused < 1000; ++refused) {
            const DncReply r = Offer(block, data);
            EXPECT_EQ(r.code, 0);
            if (r.taken || r.code != 0) return refused;
            now_ += step;
        }
        return -1;
    }

    std::unique_ptr<NcDevice> device_;
    Reply reply_;
    TimePoint now_{};
    Bytes taken_;
};

TEST_F(DncTest, EveryReplyCarriesTheEchoAndTheWholeStateRecord) {
    Make({}, Pattern(40));
    const Bytes program = Pattern(600, 7);
    ASSERT_EQ(Header(program.size()), 0);
    const DncReply r = Offer(1, Bytes(program.begin(), program.begin() + 246));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.echo, 1u);
    EXPECT_EQ(r.stateBytes, 40u);
    EXPECT_TRUE(r.taken);
    // The configured bytes around the two fields stand as given.
    const Bytes state = Pattern(40);
    EXPECT_EQ(reply_.body[4 + 0], state[0]);
    EXPECT_EQ(reply_.body[4 + 39], state[39]);
}

TEST_F(DncTest, TheProgramTextIsTakenOnceInOrder) {
    Make({});
    const Bytes program = Pattern(700, 3);
    ASSERT_EQ(Header(program.size()), 0);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        const std::size_t start = (k - 1) * 246;
        const Bytes block(program.begin() + start,
                          program.begin() + std::min<std::size_t>(start + 246, program.size()));
        EXPECT_TRUE(Offer(k, block).taken);
        EXPECT_TRUE(Offer(k, block).taken);  // a repeat after a lost reply is not taken again
    }
    EXPECT_EQ(taken_, program);
    EXPECT_EQ(Offer(4, Pattern(10)).code, exception::kInvalidData);
}

TEST_F(DncTest, PaceHoldsBlocksBackUntilTheyAreDue) {
    Make({.paceMs = 100, .abnormal = {}});
    ASSERT_EQ(Header(246 * 3), 0);
    // Offered every 30 ms, each block is refused while less than 100 ms passed since the last
    // one was taken (or since the header): at 0, 30, 60 and 90 ms; taken at 120 ms.
    for (std::uint32_t k = 1; k <= 2; ++k) {
        EXPECT_EQ(OfferUntilTaken(k, Pattern(246, k), 30ms), 4) << "block " << k;
    }
    // The last block is never offered again by the workstation: it is taken at once.
    EXPECT_EQ(OfferUntilTaken(3, Pattern(246, 3), 30ms), 0);
    EXPECT_EQ(taken_.size(), 3u * 246u);
}

TEST_F(DncTest, FeedHoldRefusesItsBlockAndTheAbortBlock) {
    Make({.paceMs = 0, .abnormal = {}, .holdFrom = 2});
    ASSERT_EQ(Header(246 * 3), 0);
    EXPECT_TRUE(Offer(1, Pattern(246)).taken);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Offer(2, Pattern(246)).taken);
        EXPECT_FALSE(Offer(kAbort, Pattern(246)).taken);
    }
    EXPECT_EQ(taken_.size(), 246u);
}

TEST_F(DncTest, WithoutPaceEveryBlockIsTakenAtOnce) {
    Make({});
    ASSERT_EQ(Header(246 * 2), 0);
    EXPECT_EQ(OfferUntilTaken(1, Pattern(246), 0ms), 0);
    EXPECT_EQ(OfferUntilTaken(2, Pattern(246), 0ms), 0);
}

TEST_F(DncTest, TheChosenBlockRaisesTheAbnormalCodeLittleEndian) {
    Make({.abnormal = AbnormalAt{2, 0x01020307}});
    ASSERT_EQ(Header(246 * 3), 0);
    DncReply r = Offer(1, Pattern(246));
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.abnormal, 0);
    r = Offer(2, Pattern(246));
    EXPECT_FALSE(r.taken);
    EXPECT_EQ(r.abnormal, 0x01020307);
    EXPECT_EQ(reply_.body[4 + 8], 0x07);  // least significant byte first
    EXPECT_EQ(reply_.body[4 + 11], 0x01);
    EXPECT_EQ(Offer(2, Pattern(246)).abnormal, 0x01020307);  // it stays abnormal
    EXPECT_EQ(taken_.size(), 246u);

    // A new stream starts normal again.
    ASSERT_EQ(Header(246), 0);
    r = Offer(1, Pattern(246));
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.abnormal, 0);
}

TEST_F(DncTest, TheAbortBlockEndsTheStreamAndIsNotMachined) {
    Make({.paceMs = 1000, .abnormal = {}});
    ASSERT_EQ(Header(246 * 5), 0);
    EXPECT_FALSE(Offer(1, Pattern(246)).taken);  // not due yet
    const DncReply r = Offer(kAbort, Pattern(246));
    EXPECT_EQ(r.echo, kAbort);
    EXPECT_TRUE(r.taken);
    EXPECT_TRUE(taken_.empty());
    EXPECT_EQ(Offer(1, Pattern(246)).code, exception::kInvalidData);
}

TEST_F(DncTest, BadStreamsAreRefused) {
    Make({});
    EXPECT_EQ(Offer(1, Pattern(10)).code, exception::kInvalidData);  // no header
    device_->Respond(kData, HeaderBody(5, 246, "%NetDNCRun"), now_, reply_);
    EXPECT_EQ(reply_.code, exception::kInvalidData);
    ASSERT_EQ(Header(246 * 3), 0);
    EXPECT_EQ(Offer(2, Pattern(246)).code, exception::kInvalidData);  // out of order
    EXPECT_EQ(Offer(1, Pattern(247)).code, exception::kInvalidData);  // too long
}

TEST_F(DncTest, StateQueryAfterAStreamShowsItsLastState) {
    Make({.abnormal = AbnormalAt{1, -5}});
    ASSERT_EQ(Header(246), 0);
    Offer(1, Pattern(246));
    testing::BlockClient client([this](std::uint8_t f, Bytes& b) {
        device_->Respond(f, b, now_, reply_);
        b.assign(reply_.body.begin(), reply_.body.begin() + reply_.length);
        return reply_.exception ? reply_.code : std::uint8_t{0};
    });
    Bytes state;
    ASSERT_EQ(client.Read("%SystemInfoState", state), 0);
    ASSERT_EQ(state.size(), 16u);
    EXPECT_EQ((Bytes{state[8], state[9], state[10], state[11]}), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace ncferry::sim
