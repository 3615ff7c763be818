#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "protocol/engine.h"
#include "protocol/fake_link.h"
#include "protocol/link.h"
#include "protocol/pty_pair.h"
#include "protocol/serial_link.h"
#include "protocol/serial_speed.h"

namespace ncferry::protocol {
namespace {

using ncferry::testing::PtyPair;
using testing::Reply;

// Member order matters: link is constructed from serial and udp, so both must be declared before
// it. The port is left closed, so each test calls Open itself.
struct SerialFixture : ::testing::Test {
    PtyPair pty;
    SerialLink serial;
    UdpLink udp;
    Link link{serial, udp};
    TransactionEngine engine;

    void SetUp() override {
        ASSERT_FALSE(pty.path.empty());
        serial.Paths().Map(1, pty.path);
        engine.SetLinkSettings(1, 600, 0);
        link.BindTo(engine);
        link.SetMode(LinkMode::Com);
    }
    // Also serves to change speed: calling it on an open link selects the new row and reopens the
    // port, with no SerialClose between.
    bool Open(int baudIndex = kDefaultBaudIndex) {
        serial.SerialSetup(1, baudIndex);
        return serial.SerialOpen();
    }
};

// The text behind the line feed stands for what a reused send buffer still holds; sending up to
// the NUL instead would put it on the line.
TEST_F(SerialFixture, SendsOneFrameUpToItsLineFeed) {
    ASSERT_TRUE(Open());
    const std::string frame = ":01240000DB\r\n";
    const std::string buffer = frame + "left over from a longer frame";
    serial.Send(buffer.c_str());
    EXPECT_EQ(pty.ReadFor(50), frame);
}

TEST_F(SerialFixture, ReceivesBytesInOrderThenNoData) {
    ASSERT_TRUE(Open());
    pty.Write("AB");
    // Lets both bytes reach the terminal side before the first Receive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(serial.Receive(), 'A');
    EXPECT_EQ(serial.Receive(), 'B');
    EXPECT_EQ(serial.Receive(), kNoData);
}

TEST_F(SerialFixture, ClosedPortSendsNothingAndExchangesTimeOut) {
    ASSERT_TRUE(Open());
    serial.SerialClose();
    EXPECT_FALSE(serial.IsOpen());
    // Short waits keep the test quick: one attempt and two retries of 20 ms each, all without a
    // port.
    engine.SetLinkSettings(1, 20, 2);
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kNoReply);
    EXPECT_EQ(pty.ReadFor(30), "");
}

// Each case fails at a different point: the path is missing, the path opens but is no terminal, or
// the terminal is good but index -1 names no speed. Port 4 is used so that port 1 keeps its
// mapping for the successful open at the end, which must also clear the error text.
TEST_F(SerialFixture, PortsThatCannotOpenSayWhy) {
    const std::string notATerminal =
        std::string(NCFERRY_BINARY_DIR) + "/CMakeCache.txt";  // a plain file
    const struct {
        std::string path;
        int baudIndex;
        const char* reason;
    } cases[] = {
        {"/nonexistent/tty", kDefaultBaudIndex, "no such device"},
        {notATerminal, kDefaultBaudIndex, "not a serial port"},
        {pty.path, -1, "no such speed"},  // a typed speed selects no row
    };
    for (const auto& c : cases) {
        serial.Paths().Map(4, c.path);
        serial.SerialSetup(4, c.baudIndex);
        EXPECT_FALSE(serial.SerialOpen()) << c.path;
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_EQ(serial.OpenError(), c.reason) << c.path;
    }
    EXPECT_TRUE(Open());
    EXPECT_EQ(serial.OpenError(), "");
    // A fresh link shows the default mapping, where the device number is one below the port
    // number: port 3 is ttyS2.
    EXPECT_EQ(SerialLink().Paths().PathOf(3), "/dev/ttyS2");
}

TEST(SerialPortErrors, TheSystemsReasonInAnOperatorsWords) {
    EXPECT_EQ(PortErrorText(EACCES), "permission denied: is the user in group dialout?");
    EXPECT_EQ(PortErrorText(EPERM), "permission denied: is the user in group dialout?");
    EXPECT_EQ(PortErrorText(ENODEV), "no such device");
    EXPECT_EQ(PortErrorText(EBUSY), "in use by another program");
    // A code without wording of its own falls back to the system's text.
    EXPECT_EQ(PortErrorText(EIO), std::strerror(EIO));
}

// Every speed of the table opens, those without a terminal constant (7200) in bits per second.
TEST_F(SerialFixture, EverySpeedOfTheTableOpens) {
    for (int index = 0; index < kBaudCount; ++index) {
        ASSERT_TRUE(Open(index)) << BaudTable[index].name << ": " << serial.OpenError();
        // The speed is read on the controlling side, which reports the settings the link made on
        // the terminal side.
        EXPECT_EQ(LineSpeed(pty.master), BaudTable[index].bitsPerSecond) << BaudTable[index].name;
    }
}

TEST_F(SerialFixture, ChangingTheSpeedReopensAtTheNewSpeed) {
    ASSERT_TRUE(Open(16));
    ASSERT_TRUE(Open(12));
    // Both descriptors of the terminal share one set of settings, so the test's own one shows what
    // the link set: 9600 baud for index 12, 8 data bits, no parity, one stop bit, no hardware flow
    // control.
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
}

TEST_F(SerialFixture, ExchangeWithAnNcOnTheLineDropsStaleBytes) {
    ASSERT_TRUE(Open());
    // A late reply to some earlier request is already waiting on the line.
    pty.Write(Reply(1, 0x24, {0xEE}));
    // The stale reply must already be waiting when the exchange starts; its 0xEE would otherwise
    // be taken as the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::thread nc([&] {
        const std::string request = pty.ReadLine(1000);
        // Requests and replies share one frame format, so Reply also builds the expected request.
        // On a mismatch the NC stays silent and the exchange fails. The noise ahead of the frame
        // must be skipped.
        if (request == Reply(1, 0x24, {0, 0, 0, 7})) pty.Write("noise" + Reply(1, 0x24, {0x42, 0x43}));
    });
    std::array<std::uint8_t, kMaxBodyLength> body{0, 0, 0, 7};
    std::uint16_t length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kOk);
    nc.join();
    ASSERT_EQ(length, 2);
    EXPECT_EQ(body[0], 0x42);
}

// The NC never answers here, so each exchange waits out its 30 ms. The pump must run during the
// wait on the thread that installed it, and not at all when a worker thread waits.
TEST_F(SerialFixture, WaitingLetsOnlyTheInstallingThreadHandleItsEvents) {
    ASSERT_TRUE(Open());
    int pumped = 0;
    serial.SetMessagePump([&] { ++pumped; });
    engine.SetLinkSettings(1, 30, 0);
    std::array<std::uint8_t, kMaxBodyLength> body{};
    std::uint16_t length = 4;
    EXPECT_EQ(engine.CommandExchange(1, length, body), result::kNoReply);
    EXPECT_GT(pumped, 0);

    const int before = pumped;
    std::thread worker([&] {
        std::uint16_t n = 4;
        engine.CommandExchange(1, n, body);
    });
    worker.join();
    EXPECT_EQ(pumped, before);

    // Neither Com nor Net: no link answers and no events are handled.
    link.SetMode(7);
    char scratch[4];
    std::int32_t scratchLength = 0;
    EXPECT_EQ(link.LinkReceive(scratch, scratchLength), kNoData);
    EXPECT_EQ(pumped, before);
}

// A character takes 10 bits on the line: start, 8 data, stop. A data block reply has 513
// characters, so a request of 21 makes 534, and 534 * 10 * 1000 / 7200 rounds up to 742 ms.
TEST(SerialLineTime, TimeOutsTheLineCanMeet) {
    SerialLink serial;
    auto lineTime = [&](int baudIndex, std::uint32_t requestChars) {
        serial.SerialSetup(99, baudIndex);
        return serial.LineTimeMs(requestChars + kDataBlockReplyCharacters);
    };
    // The fixed time-outs stand at the default speed: a block exchange and a search.
    EXPECT_LT(lineTime(16, 21), 600);
    EXPECT_LT(lineTime(16, 39), 100);
    // Below it the line needs more: 534 characters at 7200 baud are 742 ms.
    EXPECT_GE(lineTime(11, 21), 742);
    EXPECT_LT(lineTime(11, 21), 800);
    EXPECT_GE(lineTime(10, 39), (39 + 513) * 10 * 1000 / 4800);
    // Without a selected speed there is no line time to compute, and the result is 0 rather than a
    // division by zero.
    EXPECT_EQ(lineTime(-1, 21), 0);
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using ncferry::testing::PtyPair;
using testing::Reply;

// The block number is four bytes, high byte first; only the low one is filled, so this serves
// blocks up to 255.
std::vector<std::uint8_t> BlockBody(std::uint8_t block, std::uint8_t data) {
    return {0, 0, 0, block, data};
}

// A reply that comes after its attempt gave up, while the next request (another file's block
// of the same number, or another command) waits, must not pass for that request's reply: the
// line has to fall quiet before a new request goes out.
TEST(SerialLateReply, ReplyToAnEarlierRequestNeverAnswersALaterOne) {
    PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    SerialLink serial;
    UdpLink udp;
    Link link{serial, udp};
    TransactionEngine engine;
    serial.Paths().Map(1, pty.path);
    // Timeline: the first attempt gets no answer for 150 ms, the resend is answered at once, and
    // the late reply follows 75 ms later, while the second exchange is already under way.
    constexpr int kTimeout = 150;
    engine.SetLinkSettings(1, kTimeout, 1);
    link.BindTo(engine);
    link.SetMode(LinkMode::Com);
    serial.SerialSetup(1, kDefaultBaudIndex);
    ASSERT_TRUE(serial.SerialOpen());

    std::string third;
    std::thread peer([&] {
        pty.ReadLine(2000);  // the first attempt: its reply comes late, below
        pty.ReadLine(2000);  // the resend, answered at once
        pty.Write(Reply(1, 0x24, BlockBody(2, 'A')));
        std::this_thread::sleep_for(std::chrono::milliseconds(kTimeout / 2));
        pty.Write(Reply(1, 0x24, BlockBody(2, 'A')));  // the late one
        // Waits far longer than one time-out, because the second request is held back until the
        // line is quiet.
        third = pty.ReadLine(4000);
        pty.Write(Reply(1, 0x24, BlockBody(2, 'B')));
    });
    std::array<std::uint8_t, kMaxBodyLength> body{0, 0, 0, 2};
    std::uint16_t length = 4;
    ASSERT_EQ(engine.CommandExchange(1, length, body), result::kOk);
    EXPECT_EQ(body[4], 'A');
    // The exchange overwrote body and length with the reply, so both are set again for the next
    // request.
    body = {0, 0, 0, 2};
    length = 4;
    ASSERT_EQ(engine.CommandExchange(1, length, body), result::kOk);
    EXPECT_EQ(body[4], 'B');
    peer.join();
    // Read only after the join, since the peer thread writes it; a text here shows that a request
    // did follow the late reply.
    EXPECT_FALSE(third.empty());
}

}  // namespace
}  // namespace ncferry::protocol

namespace ncferry::protocol {
namespace {

using ncferry::testing::PtyPair;
using testing::Reply;

// The system's port, with its waits counted.
class CountedWaits final : public SerialPort {
  public:
    explicit CountedWaits(int& waits) : waits_(waits) {}
    int Open(const std::string& path) override { return port_->Open(path); }
    void Close() override { port_->Close(); }
    int SetSpeed(std::int32_t code, std::int32_t line) override {
        return port_->SetSpeed(code, line);
    }
    int SetFlowControl(std::int32_t word) override { return port_->SetFlowControl(word); }
    int SetDtr(bool on) override { return port_->SetDtr(on); }
    int SetRts(bool on) override { return port_->SetRts(on); }
    int InputQueueCount() override { return port_->InputQueueCount(); }
    int Read(std::uint8_t* buffer, int count) override { return port_->Read(buffer, count); }
    int Write(const char* buffer, int count) override { return port_->Write(buffer, count); }
    void FlushInput() override { port_->FlushInput(); }
    bool WaitReadable(int ms) override {
        ++waits_;
        return port_->WaitReadable(ms);
    }

  private:
    int& waits_;
    std::unique_ptr<SerialPort> port_ = MakeSystemPort();
};

// An exchange sleeps on the line until its first byte or the time-out: a few waits, however
// long it waits, on a silent line, a hung-up one (which reports at once and must not be spun
// on) and one whose reply comes while it waits.
TEST(SerialLinkWait, AnAttemptWaitsOnTheLineNotInSlices) {
    enum class Line { Silent, HungUp, Answers };
    const struct {
        const char* name;
        Line line;
        std::int32_t timeoutMs;
        ResultCode result;
    } cases[] = {
        {"silent", Line::Silent, 300, result::kNoReply},
        {"hung up", Line::HungUp, 300, result::kNoReply},
        {"answered while waiting", Line::Answers, 60000, result::kOk},
    };
    for (const auto& c : cases) {
        PtyPair pty;
        ASSERT_FALSE(pty.path.empty());
        int waits = 0;
        SerialLink serial(std::make_unique<CountedWaits>(waits));
        UdpLink udp;
        Link link{serial, udp};
        TransactionEngine engine;
        serial.Paths().Map(1, pty.path);
        engine.SetLinkSettings(1, c.timeoutMs, 0);
        link.BindTo(engine);
        link.SetMode(LinkMode::Com);
        serial.SerialSetup(1, kDefaultBaudIndex);
        ASSERT_TRUE(serial.SerialOpen()) << c.name;
        if (c.line == Line::HungUp) {
            ::close(pty.master);
            pty.master = -1;
        }
        std::thread nc;
        if (c.line == Line::Answers) {
            nc = std::thread([&] {
                if (pty.ReadLine(5000).empty()) return;
                // Once the exchange waits: a reply already there when it looks needs no wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                pty.Write(Reply(1, 0x24, {0, 0, 0, 0}));
            });
        }
        std::array<std::uint8_t, kMaxBodyLength> body{};
        std::uint16_t length = 4;
        EXPECT_EQ(engine.CommandExchange(1, length, body), c.result) << c.name;
        if (nc.joinable()) nc.join();
        EXPECT_GE(waits, 1) << c.name;
        EXPECT_LE(waits, 4) << c.name;
    }
}

}  // namespace
}  // namespace ncferry::protocol
