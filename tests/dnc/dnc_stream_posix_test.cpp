/*
 * Streams real temporary files to a scripted NC and checks what goes over the link. A test writes
 * a program, sets nc.answer to choose the reply by block number, runs the stream, then looks at
 * the outcome, the recorded requests and the hook counts. Block 0 is the header, program blocks
 * count from 1 and carry up to 246 bytes, and the abort block has a number of its own. The answer
 * lambdas also raise events, such as a stop or a change to the file, so that these fall at a known
 * block.
 */
#include "dnc/dnc_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dnc/scripted_nc.h"

namespace ncferry::dnc {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ncferry::testing::Echo;
using ncferry::testing::NcRequest;
using ncferry::testing::ScriptedNc;
using ncferry::testing::State;
// The number the abort block carries in place of its running number.
constexpr std::uint32_t kAbort = 0x0FFFFFFF;

// The hooks read and write the fixture's own members, so an answer lambda that sets stop is seen
// by the stream at its next look. abandonRequested stays unset here, which means the stream has to
// run without that hook.
struct DncFixture : ::testing::Test {
    protocol::TransactionEngine engine;
    ScriptedNc nc;
    fileservice::FileService service{engine};
    NCStateRecord state;
    PartProgramFile file;
    std::string path;
    bool stop = false;
    int steps = 0;
    int full = 0;
    int refusedStops = 0;
    std::string echoed;
    DncHooks hooks;

    void SetUp() override {
        engine.SetLinkSettings(1, 0, 0);
        nc.Bind(engine);
        std::string name = (std::filesystem::temp_directory_path() / "ncferry-dnc-XXXXXX").string();
        // mkstemp writes the final name into the string itself. The descriptor is closed because
        // the tests open the file by path, and one left open would also match the descriptor scan
        // in the broken-file test.
        const int fd = mkstemp(name.data());
        close(fd);
        path = name;
        hooks.stopRequested = [this] { return stop; };
        hooks.progressStep = [this] { ++steps; };
        hooks.progressFull = [this] { ++full; };
        hooks.stoppedWhileRefused = [this] { ++refusedStops; };
        hooks.echo = [this](std::string_view t) { echoed += t; };
    }
    void TearDown() override { std::remove(path.c_str()); }

    // Fills the file with A to Z over and over. Since 246 is not a multiple of 26, neighbouring
    // blocks differ: block 1 begins at offset 0, block 2 at offset 246 with 'M' (246 % 26 = 12),
    // so a block sent twice or skipped shows in the data.
    std::string Program(std::size_t size, char first = 'G') {
        std::string text(size, 'X');
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + i % 26);
        if (size) text[0] = first;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when the caller opens it.
        std::ofstream(path, std::ios::binary) << text;
        return text;
    }
    // Opens the file anew for each run. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    DncOutcome Run(DncOptions options = {}) {
        EXPECT_TRUE(file.Open(path));
        return StreamDnc(service, state, 1, file, hooks, options);
    }
    // Everything but the header, in the order sent: a refused block appears once per offer, and
    // abort blocks are included.
    std::vector<NcRequest> DataBlocks() const {
        std::vector<NcRequest> out;
        for (const auto& r : nc.requests)
            if (r.Block() != 0) out.push_back(r);
        return out;
    }
};

// An empty program makes no data block, yet it completes and the bar is set full once. The
// header's body is 12 zero bytes followed by the command.
TEST_F(DncFixture, EmptyProgramSendsOnlyTheHeader) {
    Program(0);
    nc.answer = [](const NcRequest& r) { return Echo(r.Block()); };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    EXPECT_EQ(out.code, 0);
    ASSERT_EQ(nc.requests.size(), 1u);
    EXPECT_EQ(nc.requests[0].function, 0x25);
    Bytes header(12, 0);
    const std::string cmd = "%NetDNCRun";
    header.insert(header.end(), cmd.begin(), cmd.end());
    EXPECT_EQ(nc.requests[0].body, header);
    EXPECT_EQ(full, 1);
}

// The reply to the last block is never examined; earlier blocks are.
struct LastBlockCase {
    const char* name;
    std::size_t size;
    std::size_t dataBlocks;
    // Lets the test framework print the case by name instead of dumping the struct's bytes.
    friend void PrintTo(const LastBlockCase& c, std::ostream* os) { *os << c.name; }
};

class LastBlock : public DncFixture, public ::testing::WithParamInterface<LastBlockCase> {};

TEST_P(LastBlock, ReplyToTheLastBlockIsNotExamined) {
    Program(GetParam().size);
    // Block 1 of two is taken normally; the last is answered as refused and abnormal, which
    // would end or stall the run if it were looked at.
    const bool several = GetParam().dataBlocks > 1;
    nc.answer = [several](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 0) return Echo(0);
        // State takes the abnormal code first and the ready byte second, so State(9, 0) is both
        // abnormal and refused. With a single block, block 1 is itself the last and gets that
        // reply.
        return Echo(r.Block(), r.Block() == 1 && several ? State(0, 1) : State(9, 0));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    EXPECT_EQ(DataBlocks().size(), GetParam().dataBlocks);
    // What is left for the last block: 246 - 0 = 246 for one block, 247 - 246 = 1 for two. A
    // program of exactly 246 bytes must not be followed by an empty block.
    EXPECT_EQ(DataBlocks().back().Data().size(), GetParam().size - 246 * (GetParam().dataBlocks - 1));
}

INSTANTIATE_TEST_SUITE_P(Dnc, LastBlock,
                         ::testing::Values(LastBlockCase{"OneFullBlock", 246, 1},
                                           LastBlockCase{"FullBlockAndOneByte", 247, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// 600 bytes make blocks of 246, 246 and 108. Block 1 is refused three times and taken on the
// fourth offer, so six requests go out: four for block 1, then blocks 2 and 3.
TEST_F(DncFixture, RefusedBlockIsOfferedAgainUnchanged) {
    const std::string text = Program(600);
    int refusals = 0;
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 1 && refusals < 3) {
            ++refusals;
            return Echo(1, State(0, 0));
        }
        return Echo(r.Block(), State(0, 1));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    const auto blocks = DataBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i].Block(), 1u);
        EXPECT_EQ(blocks[i].Data(), Bytes(text.begin(), text.begin() + 246));
    }
    EXPECT_EQ(blocks[4].Block(), 2u);
    EXPECT_EQ(steps, 3);  // once per block taken
    // Block 1 went out four times but is echoed once, so the echo reads as the program does.
    EXPECT_EQ(echoed, text);
}

// A short reply replaces as many leading bytes of the record as it brought, and the rest keep
// their earlier values. After block 1 the leading bytes still hold 0xEE, so a bare echo counts as
// taken without the old abnormal code ending the run.
TEST_F(DncFixture, StateBytesOverwriteOnlyWhatArrived) {
    Program(600);
    for (std::size_t i = 0; i < 16; ++i) state.bytes[i] = 0xEE;
    state.bytes[15] = 1;
    // The nine-byte reply to block 2 does not reach these bytes. They belong to the abnormal code,
    // and 0xEE left in them would end the run at that block.
    state.bytes[9] = state.bytes[10] = state.bytes[11] = 0;
    nc.answer = [](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 1) return Echo(1);  // only the echo: taken, the record untouched
        if (r.Block() == 2) return Echo(2, Bytes(9, 0));  // nine bytes: 0..8 only
        return Echo(r.Block());
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    EXPECT_EQ(state.bytes[0], 0);
    EXPECT_EQ(state.bytes[8], 0);
    EXPECT_EQ(state.bytes[12], 0xEE);
    EXPECT_EQ(state.NextBlockReady(), 1);  // byte 15 of the earlier state said "taken"
    EXPECT_EQ(DataBlocks().size(), 3u);
}

// The ready byte says the block was taken, yet the abnormal code decides first and nothing more is
// sent, not even an abort block. The program needs more than one block, since the reply to the
// last one is not examined.
TEST_F(DncFixture, AbnormalStateEndsTheRun) {
    Program(600);
    nc.answer = [](const NcRequest& r) -> std::optional<Bytes> { return Echo(r.Block(), State(7, 1)); };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Abnormal);
    EXPECT_EQ(out.abnormalCode, 7);
    EXPECT_EQ(DataBlocks().size(), 1u);
    EXPECT_EQ(AbnormalText(7), "下位机出现异常状态 异常代码:7");
    EXPECT_EQ(AbnormalText(-2), "下位机出现异常状态 异常代码:-2");
}

// Both passes share one fixture, so the recorded requests and the echo are cleared before each.
// The echo shows the byte that was sent, not the one in the file.
TEST_F(DncFixture, LeadingPercent) {
    for (bool replace : {true, false}) {
        nc.requests.clear();
        echoed.clear();
        Program(10, '%');
        nc.answer = [](const NcRequest& r) -> std::optional<Bytes> { return Echo(r.Block()); };
        DncOptions options;
        options.replaceLeadingPercent = replace;
        Run(options);
        const auto blocks = DataBlocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].Data()[0], replace ? '\r' : '%');
        EXPECT_EQ(echoed[0], replace ? '\r' : '%');
    }
}

// Block 1 is refused and the stop is raised. The abort block is then refused twice and taken on
// its third offer, which makes four requests. It carries the refused block's own 246 bytes under
// the abort number. The end is still Completed, so a caller has to look at aborted to tell this
// from a full run.
TEST_F(DncFixture, StopWhileRefusedOffersTheAbortBlockUntilTaken) {
    const std::string text = Program(600);
    int abortOffers = 0;
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 0) return Echo(0);
        // The number is compared first, so the counter moves on abort offers alone.
        if (r.Block() == kAbort && ++abortOffers == 3) return Echo(kAbort, State(0, 1));
        stop = true;  // the operator stops while the NC keeps refusing
        return Echo(r.Block(), State(0, 0));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    EXPECT_EQ(out.code, 0);
    const auto blocks = DataBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].Block(), 1u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(blocks[i].Block(), kAbort);
        EXPECT_EQ(blocks[i].Data(), Bytes(text.begin(), text.begin() + 246));
    }
    EXPECT_GE(refusedStops, 1);
    // The bar stays where the stream stopped: no block of the program was taken.
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(full, 0);
    EXPECT_EQ(steps, 0);
    // The abort block was taken by the NC, but its bytes are not counted as program bytes taken.
    EXPECT_EQ(out.bytesTaken, 0);
}

// Closing the window gives up on an NC that will not take the abort block.
TEST_F(DncFixture, AbandonEndsAStopThatTheNcNeverTakes) {
    Program(600);
    int polls = 0;
    // True on the fourth poll alone, so the stream has to act on that one answer. If it dropped it
    // and polled on, the run would not end, because this NC refuses every block after the header.
    hooks.abandonRequested = [&] { return ++polls == 4; };
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 0) return Echo(0);
        stop = true;
        return Echo(r.Block(), State(0, 0));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Abandoned);
    EXPECT_TRUE(out.aborted);
    // Block 1, then the abort block offered until the fourth poll gave up.
    EXPECT_EQ(DataBlocks().size(), 5u);
    EXPECT_EQ(full, 0);
}

// The stop is raised while block 1 is being answered as taken. The next 246 bytes, from offset 246
// up to 492, still go out, but under the abort number, and the stream ends there. Neither the bar
// step nor bytesTaken counts them.
TEST_F(DncFixture, StopWhileTakingSendsOneAbortBlockWithTheNextData) {
    const std::string text = Program(1000);
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 1) stop = true;
        return Echo(r.Block(), State(0, 1));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    const auto blocks = DataBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].Block(), kAbort);
    EXPECT_EQ(blocks[1].Data(), Bytes(text.begin() + 246, text.begin() + 492));
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.bytesTaken, 246);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(full, 0);
}

// A stop that comes with the last block already out changes nothing: no abort, a full bar.
TEST_F(DncFixture, StopAfterTheLastBlockIsNoAbort) {
    // 300 bytes make blocks of 246 and 54, so the stop is raised while block 2, the last, is being
    // answered.
    Program(300);
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 2) stop = true;
        return Echo(r.Block(), State(0, 1));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::Completed);
    EXPECT_FALSE(out.aborted);
    // The last block counts in full although its reply is not examined: 246 + 54 = 300.
    EXPECT_EQ(out.bytesTaken, 300);
    EXPECT_EQ(full, 1);
}

// With endWhenStoppedRefused set, a stop during a refusal ends the run at once. Block 1 is the one
// data request, no abort block follows it, and the hook fires once.
TEST_F(DncFixture, TestRunEndsWhenStoppedWhileRefused) {
    Program(600);
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 0) return Echo(0);
        stop = true;
        return Echo(r.Block(), State(0, 0));
    };
    DncOptions options;
    options.endWhenStoppedRefused = true;
    const auto out = Run(options);
    EXPECT_EQ(out.end, DncEnd::StoppedRefused);
    EXPECT_EQ(DataBlocks().size(), 1u);
    EXPECT_EQ(refusedStops, 1);
}

// No answer to the header ends the run with code 0xFF. The header is not sent a second time and no
// data block follows it.
TEST_F(DncFixture, SilentNcFailsTheHeader) {
    Program(10);
    nc.answer = [](const NcRequest&) -> std::optional<Bytes> { return std::nullopt; };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::ExchangeFailed);
    EXPECT_EQ(out.code, 0xFF);
    EXPECT_EQ(nc.requests.size(), 1u);
}

TEST_F(DncFixture, ProgramRemovedAfterItWasOpenedStillGoesOutWhole) {
    const std::string text = Program(700);
    nc.answer = [](const NcRequest& r) -> std::optional<Bytes> { return Echo(r.Block(), State(0, 1)); };
    ASSERT_TRUE(file.Open(path));
    std::remove(path.c_str());
    // Called directly because Run would open the path again, and the name is gone. The open
    // descriptor keeps the file's data on POSIX systems, and the removal must not be taken for a
    // change to the program.
    const auto out = StreamDnc(service, state, 1, file, hooks, {});
    EXPECT_EQ(out.end, DncEnd::Completed);
    Bytes sent;
    for (const auto& b : DataBlocks()) {
        const auto d = b.Data();
        sent.insert(sent.end(), d.begin(), d.end());
    }
    EXPECT_EQ(sent, Bytes(text.begin(), text.end()));
}

TEST_F(DncFixture, ProgramThatCannotBeReadOnEndsWithTheAbortBlock) {
    // Longer than one read-ahead, so the file is read again after the descriptor broke.
    const std::string text = Program(PartProgramFile::kReadAhead + 700);
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        // After block 1, the file's descriptor stops giving data (as on a failing disk).
        if (r.Block() == 1) {
            // Reading from a descriptor opened for writing alone fails. dup2 puts it in the place
            // of the program's descriptor, so the stream's next read gets an error, not an end of
            // file.
            const int broken = ::open("/dev/null", O_WRONLY);
            // Finds the descriptor by the name it was opened under, starting after the three
            // standard ones. /proc gives the resolved name, so the match needs a temporary path
            // without symbolic links. readlink adds no terminating zero; the zeroed buffer, read
            // one byte short of its size, provides it.
            for (int fd = 3; fd < 1024; ++fd) {
                char link[64];
                char target[512] = {};
                std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
                if (::readlink(link, target, sizeof target - 1) > 0 && path == target) ::dup2(broken, fd);
            }
            ::close(broken);
        }
        return Echo(r.Block(), State(0, 1));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::ReadError);
    // What was read before the failure goes out whole; no block goes out cut short.
    const auto blocks = DataBlocks();
    // Whole blocks within the first read-ahead. A read-ahead of 1000 bytes, say, would give 4
    // blocks and leave 16 bytes unsent, since they cannot be completed. The one request more is
    // the abort block.
    const std::size_t whole = PartProgramFile::kReadAhead / 246;
    ASSERT_EQ(blocks.size(), whole + 1);
    Bytes sent;
    for (std::size_t i = 0; i < whole; ++i) {
        const auto d = blocks[i].Data();
        ASSERT_EQ(d.size(), 246u);
        sent.insert(sent.end(), d.begin(), d.end());
    }
    EXPECT_EQ(sent, Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sent.size())));
    EXPECT_EQ(blocks.back().Block(), kAbort);
    // Empty, unlike the abort block after a stop, which carries the data of the block it replaces.
    EXPECT_TRUE(blocks.back().Data().empty());
}

// A program written to while it streams: the NC gets what was read before the change and then
// the abort block, never the rest of another version.
struct ProgramChange {
    const char* name;
    std::function<void(const std::string& path, const std::string& text)> change;
};

// Each case alters the file while block 1 is being answered, when the first read-ahead is already
// in memory. The change has to be noticed before data from a later read is sent.
class ChangedWhileSent : public DncFixture, public ::testing::WithParamInterface<ProgramChange> {};

TEST_P(ChangedWhileSent, EndsWithTheAbortBlock) {
    // Three read-aheads long, so the file must be read again after the change.
    const std::string text = Program(3 * PartProgramFile::kReadAhead);
    nc.answer = [&](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 1) GetParam().change(path, text);
        return Echo(r.Block(), State(0, 1));
    };
    const auto out = Run();
    EXPECT_EQ(out.end, DncEnd::ReadError);
    EXPECT_TRUE(out.fileChanged);
    // The changed file is reported under the same end as a failed read; fileChanged is what
    // selects this text.
    EXPECT_EQ(ReadErrorText(out), kFileChangedText);
    const auto blocks = DataBlocks();
    const std::size_t whole = PartProgramFile::kReadAhead / 246;
    ASSERT_EQ(blocks.size(), whole + 1);
    Bytes sent;
    for (std::size_t i = 0; i < whole; ++i) {
        const auto d = blocks[i].Data();
        sent.insert(sent.end(), d.begin(), d.end());
    }
    EXPECT_EQ(sent, Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sent.size())));
    EXPECT_EQ(blocks.back().Block(), kAbort);
}

INSTANTIATE_TEST_SUITE_P(
    Dnc, ChangedWhileSent,
    ::testing::Values(
        ProgramChange{"RewrittenInPlaceAtTheSameSize",
                      [](const std::string& path, const std::string& text) {
                          // Opening for reading and writing keeps the old length, where a plain
                          // output stream would cut the file to zero. The temporary stream flushes
                          // at the end of its statement, before the time is set; a later write
                          // would put the time stamp back to now. The access time is left alone
                          // and the modification time goes 60 seconds ahead.
                          std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
                              << std::string(text.size(), 'Z');
                          // The same size; the time stamp alone tells, whatever the clock's step.
                          const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
                          ::utimensat(AT_FDCWD, path.c_str(), later, 0);
                      }},
        ProgramChange{"Truncated",
                      [](const std::string& path, const std::string&) {
                          std::filesystem::resize_file(path, 1000);
                      }},
        ProgramChange{"Appended",
                      [](const std::string& path, const std::string&) {
                          std::ofstream(path, std::ios::binary | std::ios::app) << "M30\r\n";
                      }}),
    [](const ::testing::TestParamInfo<ProgramChange>& info) { return std::string(info.param.name); });

// The first reply has 1 in byte 7 and 16 in byte 11, and block 1 then brings 16 bytes that go to
// the front of the record. Byte 8 gives the abnormal code 3 and byte 15 the ready value 1.
TEST_F(DncFixture, StateQueryFillsTheRecordFromItsStart) {
    state.bytes.fill(0xEE);
    nc.answer = [](const NcRequest& r) -> std::optional<Bytes> {
        if (r.Block() == 0) return Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
        return Echo(1, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 3, 0, 0, 0, 0, 0, 0, 1});
    };
    EXPECT_EQ(QueryNCState(service, 1, state), 0);
    EXPECT_EQ(nc.requests[0].function, 0x24);
    EXPECT_EQ(nc.requests[0].Data(), Bytes(std::begin("%SystemInfoState"), std::end("%SystemInfoState") - 1));
    EXPECT_EQ(state.AbnormalCode(), 3);
    EXPECT_EQ(state.NextBlockReady(), 1);
    // The first byte past the 16 received keeps its old value.
    EXPECT_EQ(state.bytes[16], 0xEE);

    // A reply of twelve zero bytes brings no state. The query still returns 0 and the record stays
    // as it was, so a return of 0 does not prove that the record is fresh.
    nc.answer = [](const NcRequest&) -> std::optional<Bytes> { return Bytes(12, 0); };
    state.bytes.fill(0x11);
    EXPECT_EQ(QueryNCState(service, 1, state), 0);
    EXPECT_EQ(state.bytes[0], 0x11);
}

}  // namespace
}  // namespace ncferry::dnc
