// The ncferry-sim program as the workstation meets it: started as a process, reached through
// this project's own transaction engine and links over loopback UDP and a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/engine.h"
#include "protocol/link.h"
#include "sim/block_client.h"
#include "sim/temp_dir.h"
#include "support/sim_process.h"

namespace ncferry::sim {
namespace {

namespace fs = std::filesystem;
using ncferry::testing::SimProcess;
using protocol::LinkMode;
using testing::BlockClient;
using testing::Bytes;
using testing::ListedNames;
using testing::Pattern;
using testing::TempDir;

// The link a test drives. The simulator usually serves both at once, and this picks the one the
// workstation side uses.
enum class Via { Udp, Serial };

std::string ViaName(Via via) {
    return via == Via::Udp ? "Udp" : "Serial";
}

// Port 0 lets the system choose a free port, so tests can run side by side; the real number is
// read back through UdpPort().
std::vector<std::string> WithLinks(std::vector<std::string> args) {
    args.insert(args.begin(), {"--udp", "127.0.0.1:0", "--pty"});
    return args;
}

// The workstation's side: engine, both links, bound the way the start-up binds them.
class Workstation {
  public:
    // Only the chosen link is set up. The simulator must already be running, since its port and
    // terminal path are known only after it has started.
    Workstation(const SimProcess& sim, Via via, std::int32_t retries) : via_(via) {
        engine_.SetLinkSettings(1, via == Via::Udp ? 0 : 600, retries);
        link_.BindTo(engine_);
        if (via == Via::Udp) {
            udp_.SetPort(sim.UdpPort());
            udp_.UdpSetup("127.0.0.1");
            link_.SetMode(LinkMode::Net);
        } else {
            serial_.Paths().Map(1, sim.PtyPath());
            serial_.SerialSetup(1, protocol::kDefaultBaudIndex);
            // A constructor cannot use ASSERT_ macros, so the result is kept for Ready(), which
            // each test on the serial link checks before its first exchange. UDP setup has no
            // result to keep.
            opened_ = serial_.SerialOpen();
            link_.SetMode(LinkMode::Com);
        }
    }

    bool Ready() const { return via_ == Via::Udp || opened_; }
    // The engine takes all three settings together, so the second one has to repeat the
    // constructor's value for this link; only the retry count changes.
    void SetRetries(std::int32_t retries) {
        engine_.SetLinkSettings(1, via_ == Via::Udp ? 0 : 600, retries);
    }

    // The client calls back into this object and shares its one buffer, so the workstation must
    // outlive every client it hands out, and exchanges must run one at a time.
    BlockClient Client(std::uint8_t id = 1) {
        return BlockClient([this, id](std::uint8_t function, Bytes& body) -> std::uint8_t {
            // Checked before the copy, because the buffer holds exactly kMaxBodyLength bytes and a
            // longer body would run past its end.
            if (body.size() > buffer_.size()) return protocol::result::kRequestTooLong;
            std::copy(body.begin(), body.end(), buffer_.begin());
            std::uint16_t length = static_cast<std::uint16_t>(body.size());
            // As the workstation reads: a reply to a read must echo its block number, so a
            // late reply to a resent request is dropped. A write's reply may hold anything.
            protocol::EchoCheck echo{body.size() >= 4 ? testing::GetBe32(body, 0) : 0, true};
            // The length goes in as the size of the request and comes back as the size of the
            // reply. Data exchanges are given no echo check, which lets tests look at replies
            // whose first four bytes are not the block number sent.
            const auto code = function == protocol::kDataFunction
                                  ? engine_.DataExchange(id, length, buffer_)
                                  : engine_.CommandExchange(id, length, buffer_, &echo);
            // The body is replaced only on success; after an error it still holds the request.
            if (code == 0) body.assign(buffer_.begin(), buffer_.begin() + length);
            return code;
        });
    }

  private:
    Via via_;
    bool opened_ = false;
    protocol::SerialLink serial_;
    protocol::UdpLink udp_;
    // Built from the two links above and bound to the engine below, so the declaration order
    // matters: both links exist before it, and the engine is destroyed first.
    protocol::Link link_{serial_, udp_};
    protocol::TransactionEngine engine_;
    std::array<std::uint8_t, protocol::kMaxBodyLength> buffer_{};
};

// The trace once it holds `count` lines. A stray reply (a duplicate, a late one) can answer an
// exchange before the simulator has read its request, so the line may follow the result.
std::vector<std::string> TraceOf(const SimProcess& sim, std::size_t count) {
    // Polls every 5 ms. After 10 s it returns whatever is there, possibly fewer lines than asked
    // for, so callers check the size before indexing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto lines = sim.TraceLines();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = sim.TraceLines();
    }
    return lines;
}

class EachLink : public ::testing::TestWithParam<Via> {};

// Without --root the simulator serves a built-in tree with three entries at the top, the same
// three that other tests here expect.
TEST_P(EachLink, ListsTheSampleTree) {
    SimProcess sim(WithLinks({}));
    Workstation ws(sim, GetParam(), 5);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    Bytes data;
    ASSERT_EQ(client.Read("%DirList%%\\", data), 0);
    EXPECT_EQ(ListedNames(data), (std::vector<std::string>{"PRG", "QRX", "QRXROM.BIN"}));
    ASSERT_EQ(client.Read("%DirList%%\\PRG\\", data), 0);
    EXPECT_FALSE(data.empty());
    const auto trace = sim.TraceLines();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), (GetParam() == Via::Udp ? "udp" : std::string("serial")) +
                                 " id=1 fn=0x24 block=0 reply=ok faults=- text=%DirList%%\\");
}

TEST_P(EachLink, DeletesAndCreates) {
    TempDir root;
    SimProcess sim(WithLinks({"--root", root.Path()}));
    Workstation ws(sim, GetParam(), 5);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    EXPECT_EQ(client.Command("%CreateDir%\\PRG"), 0);
    EXPECT_EQ(client.Command("%CreateDir%\\PRG\\NewDir"), 0);
    EXPECT_TRUE(fs::is_directory(root / "PRG/NewDir"));
    ASSERT_EQ(client.Write("\\PRG\\NewDir\\A.CNC", Pattern(10)), 0);
    // The order of the deletions matters: the folder is refused with 0x04 while A.CNC is in it,
    // and the same command succeeds once the file is gone.
    EXPECT_EQ(client.Command("%DeleteDir%\\PRG\\NewDir"), 0x04);  // not empty
    EXPECT_EQ(client.Command("%DeleteFile%\\PRG\\NewDir\\A.CNC"), 0);
    EXPECT_FALSE(fs::exists(root / "PRG/NewDir/A.CNC"));
    EXPECT_EQ(client.Command("%DeleteDir%\\PRG\\NewDir"), 0);
    EXPECT_FALSE(fs::exists(root / "PRG/NewDir"));
    EXPECT_EQ(client.Command("%DeleteFile%\\PRG\\GONE.CNC"), 0xE2);
    Bytes data;
    ASSERT_EQ(client.Read("%DirList%%\\PRG\\", data), 0);
    EXPECT_TRUE(data.empty());
}

// The served root is a subfolder of the temporary folder, with a secret file beside it. The link
// UP points to the root's parent, so following it would reach that file without any dots in the
// request path.
TEST_P(EachLink, RefusesEveryWayOutOfTheRoot) {
    TempDir temp;
    fs::create_directory(temp / "root");
    testing::WriteFile(temp / "SECRET.TXT", "secret");
    fs::create_directory_symlink("..", temp / "root/UP");
    SimProcess sim(WithLinks({"--root", temp / "root"}));
    Workstation ws(sim, GetParam(), 0);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    Bytes data;
    const std::vector<std::string> paths{"\\..\\SECRET.TXT", "\\UP\\SECRET.TXT", "/etc/passwd",
                                         "\\\\SECRET.TXT",
                                         std::string("\\A\0\\..\\SECRET.TXT", 17)};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_NE(client.Read(path, data), 0);
        EXPECT_NE(client.Command("%DeleteFile%" + path), 0);
        EXPECT_NE(client.Write(path, Pattern(5)), 0);
    }
    EXPECT_EQ(client.Command("%CreateDir%\\..\\ESCAPED"), 0x03);
    EXPECT_EQ(client.Command("%DeleteDir%\\UP"), 0xE2);
    EXPECT_EQ(client.Read("%DirList%%\\..\\", data), 0x03);
    EXPECT_EQ(testing::ReadFile(temp / "SECRET.TXT"), "secret");
    EXPECT_FALSE(fs::exists(temp / "ESCAPED"));
    // The outer folder must still hold just its two original entries, root and SECRET.TXT, which
    // catches a file or folder created there under any name.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 2);
}

TEST_P(EachLink, AnswersOnlyItsIds) {
    SimProcess sim(WithLinks({"--ids", "1,2,4"}));
    // With no retries each id sends one request, so five ids give five trace lines and trace[2]
    // belongs to id 3. A request left unanswered is traced as well, as silent.
    Workstation ws(sim, GetParam(), 0);
    ASSERT_TRUE(ws.Ready());
    std::vector<std::uint8_t> answered;
    for (std::uint8_t id = 1; id <= 5; ++id) {
        if (ws.Client(id).Command("%SearchId") == 0) answered.push_back(id);
    }
    EXPECT_EQ(answered, (std::vector<std::uint8_t>{1, 2, 4}));
    const auto trace = TraceOf(sim, 5);
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_NE(trace[2].find("id=3 fn=0x24 block=0 reply=silent"), std::string::npos);
}

TEST_P(EachLink, ReadsTheConfiguredStateRecord) {
    // 38 digits make 19 bytes. Counting from 0, byte 8 is 07, byte 15 is 01 and byte 18 is CC, so
    // the checks below cover the middle and the very end of the record.
    const std::string hex = "00112233445566770700000000000001AABBCC";
    SimProcess sim(WithLinks({"--state", hex}));
    Workstation ws(sim, GetParam(), 5);
    ASSERT_TRUE(ws.Ready());
    Bytes state;
    ASSERT_EQ(ws.Client().Read("%SystemInfoState", state), 0);
    ASSERT_EQ(state.size(), 19u);
    EXPECT_EQ(state[8], 0x07);
    EXPECT_EQ(state[15], 0x01);
    EXPECT_EQ(state[18], 0xCC);
}

TEST_P(EachLink, StreamsADncProgramIntoTheOutputFile) {
    TempDir temp;
    const std::string out = temp / "dnc.txt";
    SimProcess sim(WithLinks({"--dnc-out", out, "--dnc-pace", "20", "--abnormal", "4:-9"}));
    Workstation ws(sim, GetParam(), 5);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    const Bytes program = Pattern(246 * 5);
    // The header announces 5 blocks and 1230 bytes, but the loop stops at block 4, where the
    // simulator is told to report abnormal state -9.
    ASSERT_EQ(client.Send(0x25, testing::HeaderBody(5, 246 * 5, "%NetDNCRun")), 0);
    int notTaken = 0;
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const Bytes block(program.begin() + (k - 1) * 246, program.begin() + k * 246);
        // The same block is sent again until the simulator takes it. A reply is the 4-byte block
        // number followed by 16 state bytes, and the last state byte is nonzero once the block has
        // been taken.
        while (true) {
            ASSERT_EQ(client.Send(0x25, testing::BlockBody(k, block)), 0);
            const Bytes& r = client.Reply();
            ASSERT_EQ(r.size(), 4u + 16u);
            EXPECT_EQ(testing::GetBe32(r, 0), k);
            // Unlike the block number, this field is little-endian: -9 arrives as F7 FF FF FF. The
            // top byte is widened to unsigned first, so that shifting it by 24 does not run into
            // the sign bit of an int.
            const std::int32_t abnormal = static_cast<std::int32_t>(
                r[12] | r[13] << 8 | r[14] << 16 | static_cast<std::uint32_t>(r[15]) << 24);
            if (k == 4) {  // the NC reports its abnormal state instead of taking block 4
                EXPECT_EQ(abnormal, -9);
                EXPECT_EQ(r[4 + 15], 0);
                break;
            }
            EXPECT_EQ(abnormal, 0);
            if (r[4 + 15] != 0) break;
            ++notTaken;
            // Bounds the resends over all blocks together, so a simulator that never takes a block
            // fails the test instead of hanging it.
            ASSERT_LT(notTaken, 100000);
        }
    }
    // Blocks 1 to 3 were taken, so the file holds 3 * 246 = 738 bytes and nothing of the refused
    // block 4.
    EXPECT_EQ(testing::ReadFile(out), std::string(program.begin(), program.begin() + 3 * 246));
}

INSTANTIATE_TEST_SUITE_P(SimProcess, EachLink, ::testing::Values(Via::Udp, Via::Serial),
                         [](const auto& info) { return ViaName(info.param); });

// The reply to a request for block 0: a zero block number, the block count and the total size,
// each four bytes big-endian. A count of -1 becomes FF FF FF FF.
Bytes HeaderOf(std::int32_t count, std::uint32_t size) {
    Bytes out;
    testing::PutBe32(out, 0);
    testing::PutBe32(out, static_cast<std::uint32_t>(count));
    testing::PutBe32(out, size);
    return out;
}

// The other ways the NC may answer, as the workstation's engine meets them on each link.
TEST_P(EachLink, AnswersInTheOtherWaysAnNcMay) {
    TempDir root;
    // All the switches go to one simulator, and each step below meets one or two of them. The
    // refusal applies to request 1 only, so CreateDir must stay the first call.
    SimProcess sim(WithLinks({"--root", root.Path(), "--refuse", "0xC3@1", "--write-reply", "text",
                              "--read-block", "lines", "--state-blocks", "10,6", "--empty-count",
                              "-1", "--dnc-header-reply", "other", "--dnc-last-echo", "9"}));
    Workstation ws(sim, GetParam(), 0);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();

    EXPECT_EQ(client.Command("%CreateDir%\\PRG"), 0xC3);
    EXPECT_FALSE(fs::exists(root / "PRG"));
    // The same command as request 2 goes through, and the files written below need this folder.
    ASSERT_EQ(client.Command("%CreateDir%\\PRG"), 0);

    const Bytes ok{'O', 'K', '\r', '\n', 0, 0};
    // Three lines of 2, 6 and 4 bytes, 12 in all. It is written as one block, but read back one
    // line per block, hence the count of 3 below and "G0 X1\n" as block 2.
    const Bytes program = testing::TextBytes("%\nG0 X1\nM30\n");
    ASSERT_EQ(client.Send(0x25, testing::HeaderBody(1, 12, "\\PRG\\A.NC")), 0);
    EXPECT_EQ(client.Reply(), ok);
    ASSERT_EQ(client.Send(0x25, testing::BlockBody(1, program)), 0);
    EXPECT_EQ(client.Reply(), ok);
    EXPECT_EQ(testing::ReadFile(root / "PRG/A.NC"), "%\nG0 X1\nM30\n");

    ASSERT_EQ(client.Command("\\PRG\\A.NC"), 0);
    EXPECT_EQ(client.Reply(), HeaderOf(3, 12));
    Bytes data;
    ASSERT_EQ(client.Read("\\PRG\\A.NC", data), 0);
    EXPECT_EQ(data, program);
    ASSERT_EQ(client.Send(0x24, testing::BlockBody(2)), 0);
    EXPECT_EQ(client.Reply(), testing::BlockBody(2, testing::TextBytes("G0 X1\n")));

    ASSERT_EQ(client.Command("%SystemInfoState"), 0);
    // The 16 state bytes are split 10 and 6, so the header announces two blocks and the first
    // reply is 4 + 10 bytes long. Read must join them again.
    EXPECT_EQ(client.Reply(), HeaderOf(2, 16));
    ASSERT_EQ(client.Send(0x24, testing::BlockBody(1)), 0);
    EXPECT_EQ(client.Reply().size(), 4u + 10u);
    ASSERT_EQ(client.Read("%SystemInfoState", data), 0);
    EXPECT_EQ(data, Bytes(16, 0));

    ASSERT_EQ(client.Write("\\PRG\\E.NC", {}), 0);
    ASSERT_EQ(client.Command("\\PRG\\E.NC"), 0);
    // An empty file is announced with the count from --empty-count, here -1, and size 0.
    EXPECT_EQ(client.Reply(), HeaderOf(-1, 0));
    ASSERT_EQ(client.Command("%DirList%%\\PRG\\"), 0);
    // The folder holds A.NC and E.NC, two records of 20 bytes. They fit in one block, and the
    // line-wise reading used for programs does not apply.
    EXPECT_EQ(client.Reply(), HeaderOf(1, 40));  // no line cut for a listing

    // 300 bytes make one full block of 246 and a last one of 54. The header's reply begins with FF
    // FF FF FF instead of zeros, and only the last block echoes 9 instead of its own number.
    const Bytes part = Pattern(300);
    ASSERT_EQ(client.Send(0x25, testing::HeaderBody(2, 300, "%NetDNCRun")), 0);
    EXPECT_EQ(Bytes(client.Reply().begin(), client.Reply().begin() + 4),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(client.Send(0x25, testing::BlockBody(1, {part.data(), 246})), 0);
    EXPECT_EQ(testing::GetBe32(client.Reply(), 0), 1u);
    ASSERT_EQ(client.Send(0x25, testing::BlockBody(2, {part.data() + 246, 54})), 0);
    EXPECT_EQ(testing::GetBe32(client.Reply(), 0), 9u);

    // The first trace line belongs to the refused CreateDir and must name both the exception code
    // and the fault that caused it.
    const auto trace = TraceOf(sim, 1);
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace[0].find(" block=0 reply=exception:0xC3 faults=exception text=%CreateDir%"),
              std::string::npos)
        << trace[0];
}

// Write, then read back, byte for byte, across the block boundaries.
class RoundTrips : public ::testing::TestWithParam<std::tuple<Via, std::size_t>> {};

// The content is compared twice, through the protocol and directly on disk, so an error that a
// write and a read make in the same way would still show up.
TEST_P(RoundTrips, AreByteExact) {
    const auto [via, size] = GetParam();
    TempDir root;
    fs::create_directory(root / "PRG");
    SimProcess sim(WithLinks({"--root", root.Path()}));
    Workstation ws(sim, via, 5);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    const Bytes content = Pattern(size, static_cast<std::uint32_t>(size));
    ASSERT_EQ(client.Write("\\PRG\\RT.CNC", content), 0);
    Bytes back;
    ASSERT_EQ(client.Read("\\PRG\\RT.CNC", back), 0);
    EXPECT_TRUE(back == content) << back.size() << " bytes back";
    EXPECT_EQ(testing::ReadFile(root / "PRG/RT.CNC"), std::string(content.begin(), content.end()));
    Bytes listing;
    ASSERT_EQ(client.Read("%DirList%%\\PRG\\", listing), 0);
    ASSERT_EQ(listing.size(), 20u);
    // A record is 20 bytes, with the file size little-endian from byte 16. Three bytes are enough
    // here: the largest size, 1 << 20, is stored as 00 00 10.
    EXPECT_EQ(listing[16] | listing[17] << 8 | listing[18] << 16, static_cast<int>(size));
}

// The sizes sit on and around the 246-byte block: empty, a single byte, one less, exact, one more,
// and two full blocks. 1 << 20 bytes need 4262 full blocks and a last one of 124 bytes.
INSTANTIATE_TEST_SUITE_P(SimProcess, RoundTrips,
                         ::testing::Combine(::testing::Values(Via::Udp, Via::Serial),
                                            ::testing::Values(0u, 1u, 245u, 246u, 247u, 492u,
                                                              std::size_t{1} << 20)),
                         [](const auto& info) {
                             return ViaName(std::get<0>(info.param)) +
                                    std::to_string(std::get<1>(info.param));
                         });

// A folder of 5,000 files: 100,000 bytes of records, in blocks of 246 bytes or of 12 records.
struct BigListing {
    const char* name;
    std::vector<std::string> args;
    std::int32_t count;
    friend void PrintTo(const BigListing& c, std::ostream* os) { *os << c.name; }
};

class BigListings : public ::testing::TestWithParam<std::tuple<Via, BigListing>> {};

TEST_P(BigListings, ComeWhole) {
    const auto& [via, c] = GetParam();
    TempDir root;
    fs::create_directory(root / "BIG");
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        // Zero padding makes name order equal to number order, which is why names[2345] can be
        // checked against F2345.NC.
        std::snprintf(name, sizeof name, "F%04d.NC", i);
        testing::WriteFile(root / ("BIG/" + std::string(name)), "");
    }
    std::vector<std::string> args{"--root", root.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimProcess sim(WithLinks(args));
    Workstation ws(sim, via, 5);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();
    ASSERT_EQ(client.Command("%DirList%%\\BIG\\"), 0);
    EXPECT_EQ(client.Reply(), HeaderOf(c.count, 100000));
    Bytes data;
    ASSERT_EQ(client.Read("%DirList%%\\BIG\\", data), 0);
    const auto names = ListedNames(data);
    ASSERT_EQ(names.size(), 5000u);
    EXPECT_EQ(names.front(), "F0000.NC");
    EXPECT_EQ(names[2345], "F2345.NC");
    EXPECT_EQ(names.back(), "F4999.NC");
}

// 100,000 / 246 rounds up to 407 blocks, and records straddle their edges: the 13th covers bytes
// 240 to 259. With 12 whole records, or 240 bytes, per block, 5000 / 12 rounds up to 417.
INSTANTIATE_TEST_SUITE_P(
    SimProcess, BigListings,
    ::testing::Combine(::testing::Values(Via::Udp, Via::Serial),
                       ::testing::Values(BigListing{"Blocks246", {}, 407},
                                         BigListing{
                                             "Records12", {"--listing-records", "12"}, 417})),
    [](const auto& info) {
        return ViaName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// Each fault switch, as the workstation's engine reports it: first with no retry, where the
// fault decides the result, then with retries, where the engine gets past it.
struct FaultCase {
    const char* kind;
    std::uint8_t serial;
    std::uint8_t udp;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.kind; }
};

class Faults : public ::testing::TestWithParam<std::tuple<Via, FaultCase>> {};

TEST_P(Faults, DoWhatTheySay) {
    const auto [via, c] = GetParam();
    const std::string kind = c.kind;
    // The numbers after @ count requests. Request 1 is sent without retries and shows the bare
    // result. Request 2 is hit as well, but a resend becomes request 3, which has no fault and
    // lets the command succeed.
    SimProcess sim(WithLinks({"--fault", kind + "@1", "--fault", kind + "@2"}));
    Workstation ws(sim, via, 0);
    ASSERT_TRUE(ws.Ready());
    auto client = ws.Client();

    const std::uint8_t first = client.Command("%DirList%%\\");
    EXPECT_EQ(first, via == Via::Udp ? c.udp : c.serial);
    if (first == 0) {
        // Faults that pass the engine's checks leave the reply as the NC meant it.
        const Bytes clean{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 60};
        EXPECT_EQ(client.Reply(), clean);
    }

    ws.SetRetries(5);
    EXPECT_EQ(client.Command("%DirList%%\\"), 0);
    const auto trace = TraceOf(sim, 2);
    ASSERT_GE(trace.size(), 2u);
    // The trailing space makes sure the kind is matched to its end and is the last fault listed.
    EXPECT_NE(trace[0].find("faults=" + kind + " "), std::string::npos) << trace[0];
    EXPECT_NE(trace[1].find("faults=" + kind + " "), std::string::npos) << trace[1];
    // A duplicate or late reply may still be on its way and answer the next request, as it
    // would from a real NC; the other faults leave the line clean behind them.
    if (kind != "delay" && kind != "duplicate") {
        Bytes data;
        ASSERT_EQ(client.Read("%DirList%%\\", data), 0);
        EXPECT_EQ(ListedNames(data), (std::vector<std::string>{"PRG", "QRX", "QRXROM.BIN"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimProcess, Faults,
    ::testing::Combine(::testing::Values(Via::Udp, Via::Serial),
                       ::testing::Values(FaultCase{"drop", 0xFF, 0xFF},
                                         FaultCase{"delay", 0xFF, 0xFF},
                                         FaultCase{"duplicate", 0, 0},
                                         FaultCase{"corrupt", 0xA3, 0xA3},
                                         FaultCase{"lrc", 0xA3, 0xA3}, FaultCase{"id", 0xA1, 0xA1},
                                         FaultCase{"lower", 0, 0}, FaultCase{"garbage", 0, 0},
                                         FaultCase{"exception", 0x06, 0x06})),
    [](const auto& info) {
        return ViaName(std::get<0>(info.param)) + std::get<1>(info.param).kind;
    });

// A terminal opened raw by the test itself, to see the bytes the NC puts on the line.
class RawTerminal {
  public:
    // Raw mode turns off echo and line-end translation, so CR and LF pass unchanged. O_NOCTTY
    // keeps the terminal from becoming the test's controlling one. If the open fails, fd_ is -1,
    // which poll ignores, so reads and writes give up after 5 s.
    explicit RawTerminal(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios tio{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~RawTerminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns the descriptor; a copy would close it a second time.
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // The descriptor is non-blocking and the terminal's buffer is small, so a long string goes out
    // in pieces. When nothing can be written it waits up to 5 s for room, then returns with the
    // rest unsent.
    void Write(const std::string& s) const {
        std::size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 5000) <= 0) return;
            }
        }
    }
    // Everything up to and including the first LF, or what came within 5 s.
    std::string ReadLine() const {
        // Reads one byte at a time so that whatever follows the LF stays in the terminal for the
        // next call; two replies sent back to back are read by two calls. The 5 s start again for
        // each byte.
        std::string out;
        while (out.empty() || out.back() != '\n') {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            char c;
            if (::read(fd_, &c, 1) == 1) out += c;
        }
        return out;
    }

  private:
    int fd_;
};

std::string ListingFrame() {
    const Bytes body = testing::CommandBody("%DirList%%\\");
    std::string f(protocol::kRequestFrameCapacity, '\0');
    f.resize(protocol::BuildFrame(f.data(), 1, 0x24, body.data(),
                                  static_cast<std::uint16_t>(body.size())));
    return f;
}

// The raw bytes are compared here because the engine hides these faults and reports success.
// Request 1 has no fault and gives the reference reply for the other three.
TEST(SimProcessSerialBytes, LowerCaseGarbageAndDuplicatesShowOnTheLine) {
    SimProcess sim(
        {"--pty", "--fault", "lower@2", "--fault", "garbage@3", "--fault", "duplicate@4"});
    RawTerminal line(sim.PtyPath());
    const std::string frame = ListingFrame();
    line.Write(frame);
    const std::string clean = line.ReadLine();
    ASSERT_EQ(clean.substr(0, 5), ":0124");
    line.Write(frame);
    std::string lower = line.ReadLine();
    // This can differ only if the clean reply contains hex letters, and it does: the size 60 is
    // sent as 3C.
    EXPECT_NE(lower, clean);
    for (char& ch : lower) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(lower, clean);
    line.Write(frame);
    const std::string noisy = line.ReadLine();
    ASSERT_GT(noisy.size(), clean.size());
    EXPECT_EQ(noisy.substr(noisy.size() - clean.size()), clean);
    // The first colon is where the real frame starts, so the garbage comes before it and contains
    // no colon that could be taken for a start.
    EXPECT_EQ(noisy.find(':'), noisy.size() - clean.size());
    line.Write(frame);
    // One request, two identical lines: the reply and its duplicate.
    EXPECT_EQ(line.ReadLine(), clean);
    EXPECT_EQ(line.ReadLine(), clean);
}

TEST(SimProcessSerialBytes, AcceptsLowerCaseRequests) {
    SimProcess sim({"--pty"});
    RawTerminal line(sim.PtyPath());
    std::string frame = ListingFrame();
    for (char& ch : frame) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    line.Write(frame);
    EXPECT_EQ(line.ReadLine().substr(0, 5), ":0124");
}

TEST(SimProcessRobustness, SurvivesNoiseOnBothLinks) {
    SimProcess sim(WithLinks({}));
    {
        // The inner scope closes this terminal before the serial workstation opens the same path.
        // The noise ends in 5000 colons with no line end, so the next real request arrives while a
        // line is still open and has to restart it.
        RawTerminal line(sim.PtyPath());
        line.Write(std::string(3000, '\0') + ":" + std::string(1 << 20, 'F') + "\r\n" +
                   ":0124000400000000D8\r\n" + ":zz\r\n" + std::string(5000, ':'));
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.UdpPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In order: empty, one byte, one byte short of the 10 that come before a body, 4000 colons, 10
    // + 1025 bytes where the longest frame carries a body of 1024, and a length field of FFFF with
    // no body behind it.
    const std::vector<Bytes> datagrams{{},
                                       {1},
                                       Bytes(9, 0xFF),
                                       Bytes(4000, 0x3A),
                                       Pattern(1035),
                                       Bytes{0, 0, 0, 0, 0, 4, 1, 0x24, 0xFF, 0xFF}};
    for (const auto& d : datagrams) {
        ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ::close(s);

    // Both links must still answer an ordinary listing after the noise.
    for (const Via via : {Via::Udp, Via::Serial}) {
        Workstation ws(sim, via, 5);
        ASSERT_TRUE(ws.Ready());
        Bytes data;
        EXPECT_EQ(ws.Client().Read("%DirList%%\\", data), 0) << ViaName(via);
    }
}

TEST(SimProcessLifecycle, EndsCleanlyOnSigintAndSigterm) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SimProcess sim(WithLinks({}));
        // Mid-conversation on both links, so the stop finds open descriptors to close.
        Workstation udp(sim, Via::Udp, 0);
        Workstation serial(sim, Via::Serial, 0);
        ASSERT_TRUE(serial.Ready());
        ASSERT_EQ(udp.Client().Command("%SearchId"), 0);
        ASSERT_EQ(serial.Client().Command("%SearchId"), 0);
        const int status = sim.Stop(signal);
        // WIFEXITED holds only if the program returned by itself. A signal left to its default
        // action would end the process as killed, with no exit status to read.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(SimProcessLifecycle, RefusesABadCommandLine) {
    // The constructor reports a failed start by throwing, so a wrong fault argument or a missing
    // root folder shows up here and not at the first request.
    EXPECT_THROW(SimProcess({"--fault", "melt:1"}), std::runtime_error);
    EXPECT_THROW(SimProcess({"--root", "/nonexistent/ncferry"}), std::runtime_error);
}

}  // namespace
}  // namespace ncferry::sim
