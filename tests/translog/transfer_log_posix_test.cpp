/*
 * Checks the transfer log against real files: AppendRecord adds each record as one line of JSON,
 * ReadLog and ScanLog bring records back with notes on lines they skip, and DefaultLogPath picks
 * the file from the environment. Most tests start from Complete or Minimal, change a few fields
 * and compare what is read with what was written. WriteRaw goes round the writer to plant damaged
 * lines. Tests that touch files work in a TempFolder of their own, and the one for simultaneous
 * writers forks real processes.
 */
#include "translog/log_path.h"
#include "translog/log_reader.h"
#include "translog/transfer_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ncferry::translog {
namespace {

namespace fs = std::filesystem;

// A fresh folder under TMPDIR for one test.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "translog-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // `name` may hold several levels, such as "state/ncferry/transfers.jsonl"; none of them is
    // created here.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

void WriteRaw(const std::string& path, const std::string& bytes) {
    // Appends, and creates the file when it is missing, so even empty `bytes` leave an empty file
    // behind.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

Record Complete() {
    Record r;
    r.startMs = 1797417134123;  // 2026-12-16T10:32:14.123Z
    r.endMs = r.startMs + 2501;
    r.user = "ann";
    r.host = "cell4";
    r.program = "ncferry";
    r.operation = "put";
    r.machine = "mill1";
    r.link = "net";
    r.address = "192.168.1.20";
    r.port = 502;
    r.deviceId = 1;
    r.remotePath = "/程序/O0001";
    r.localPath = "/home/ann/Müller/O0001.nc";
    // Too large for 32 bits, so a narrowed count would not survive the round trip.
    r.bytes = 123456789012ull;
    r.sha256 = std::string(64, 'a');
    r.resultCode = 0;
    r.resultText = "";
    r.ok = true;
    r.exitStatus = 0;
    r.retriesSpent = 2;
    // 0.4 has no exact binary form, so it comes back equal only if enough digits are written.
    r.counters = LinkCounters{12, 3, 1, 1, 1, 0.4, 101.25};
    return r;
}

Record Minimal(std::string op) {
    Record r;
    r.startMs = 0;
    r.endMs = -1;  // a clock set back during the operation still gives a record
    r.operation = std::move(op);
    return r;
}

struct RoundTrip {
    const char* name;
    Record written;
    std::optional<Record> read;  // when it differs from `written`
    // GoogleTest prints the parameter through this, so failures show the case's name.
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases;
    cases.push_back({"complete", Complete(), std::nullopt});
    cases.push_back({"minimal", Minimal("mkdir"), std::nullopt});
    {
        Record dnc = Complete();
        dnc.operation = "dnc-restart";
        dnc.link = "serial";
        dnc.address = "/dev/ttyUSB0";
        // A serial link has no port, and the absent value has to come back absent rather than as
        // zero.
        dnc.port.reset();
        dnc.ok = false;
        dnc.resultCode = -7;
        dnc.resultText = "通信超时";
        dnc.exitStatus = 4;
        dnc.lineReached = 4711;
        dnc.restartLine = 1200;
        // A small fraction, which may be written with an exponent and must still read back equal.
        dnc.counters->medianRttMs = 1e-3;
        cases.push_back({"dnc restart over serial", dnc, std::nullopt});
    }
    {
        Record controls = Minimal("rm");
        // Covers JSON's own quote and backslash, its short escapes, other control bytes, DEL and
        // U+0085, a control character above ASCII.
        controls.remotePath = "a\"b\\c/\n\r\t\b\f\x01\x1b[2J\x7f\u0085end";
        // The length is given because the text holds a NUL: 3 + 1 + 6 = 10 bytes, of which a plain
        // literal would keep only "nul".
        controls.resultText = std::string("nul\0inside", 10);
        cases.push_back({"control characters and quotes", controls, std::nullopt});
    }
    {
        // Bytes that are not UTF-8 come back as the Latin-1 characters of the same values.
        Record bad = Minimal("get");
        // Split in two because a hex escape takes in all hex digits that follow, so "\xfe1" would
        // be read as one number.
        bad.localPath =
            "O\xff\xfe"
            "1";
        bad.remotePath = "cut\xe4\xb8";      // a sequence missing its last byte
        bad.user = "\xc0\xaf\xed\xa0\x80x";  // overlong '/', a surrogate
        // Starts from what was written, so only the three damaged texts differ in the expectation.
        Record read = bad;
        read.localPath = "O\u00ff\u00fe1";
        // The two stray bytes come back as two characters, U+00E4 and U+00B8, each two bytes long
        // in UTF-8.
        read.remotePath = "cut\u00e4\u00b8";
        read.user = "\u00c0\u00af\u00ed\u00a0\u0080x";
        cases.push_back({"bytes that are not UTF-8", bad, read});
    }
    return cases;
}

TEST(TransferLog, RecordsComeBackAsWritten) {
    TempFolder folder;
    // Neither folder exists yet, so the first append has to create both.
    const std::string log = folder / "state/ncferry/transfers.jsonl";
    std::vector<Record> expected;
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        const std::string line = FormatRecord(c.written);
        // One line, and nothing in it a terminal would act on.
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
        })) << line;
        std::string error;
        ASSERT_TRUE(AppendRecord(log, c.written, error)) << error;
        // All cases go into one log, so the order here must be the order of the appends.
        expected.push_back(c.read.value_or(c.written));
    }
    const LogRead read = ReadLog(log);
    EXPECT_EQ(read.notes, std::vector<std::string>{});
    ASSERT_EQ(read.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(read.records[i] == expected[i]) << RoundTrips()[i].name << ":\n"
                                                    << FormatRecord(read.records[i]) << "\n"
                                                    << FormatRecord(expected[i]);
    }
    // Private to the user: the folders made for it and the file.
    struct stat st {};
    ASSERT_EQ(::stat((folder / "state").c_str(), &st), 0);
    // The folder's mode must be exactly 0700, while for the file it is enough that group and
    // others have no access.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(TransferLog, HugeFieldsAreCutToFitOneRecord) {
    TempFolder folder;
    const std::string log = folder / "transfers.jsonl";
    Record huge = Complete();
    // The file name stands at the end, but unlike in the table this field is cut from behind.
    huge.remotePath = std::string(200'000, 'r') + "/O0001";
    huge.localPath = std::string(100'000, '\xff');  // six bytes each once escaped
    huge.resultText = "";
    // Three bytes each, 60,000 in all. Together with 600,000 escaped bytes of local path and
    // 200,000 of remote path this is far beyond one record.
    for (int i = 0; i < 20'000; ++i) huge.resultText += "错";
    // FormatRecord makes the cut itself, so its line already fits before anything is appended.
    EXPECT_LT(FormatRecord(huge).size(), kMaxRecordBytes);
    std::string error;
    ASSERT_TRUE(AppendRecord(log, huge, error)) << error;

    const LogRead read = ReadLog(log);
    EXPECT_EQ(read.notes, std::vector<std::string>{});
    ASSERT_EQ(read.records.size(), 1u);
    const Record& back = read.records[0];
    // A cut field ends in the mark, and what comes before it must be an exact beginning of the
    // original of more than 4096 bytes. Cutting everything away would therefore fail as well.
    const auto cutFrom = [](const std::string& field, const std::string& original) {
        if (!field.ends_with(kCutMark)) return false;
        const std::string kept = field.substr(0, field.size() - kCutMark.size());
        return kept.size() > 4096 && original.starts_with(kept);
    };
    EXPECT_TRUE(cutFrom(back.remotePath, huge.remotePath));
    // The 0xff bytes are not UTF-8 and come back as U+00FF, so the kept part is compared with that
    // form and not with the bytes written.
    std::string latin;
    for (int i = 0; i < 100'000; ++i) latin += "\u00ff";
    EXPECT_TRUE(cutFrom(back.localPath, latin));
    EXPECT_TRUE(cutFrom(back.resultText, huge.resultText));
    // The short fields are whole.
    Record rest = back;
    // Putting the three long texts back lets one comparison cover all the other fields.
    rest.remotePath = huge.remotePath;
    rest.localPath = huge.localPath;
    rest.resultText = huge.resultText;
    EXPECT_TRUE(rest == huge);
}

struct Damage {
    const char* name;
    std::string line;     // between two good records
    bool last;            // instead the file's last line, without its newline
    // Counts the good records around the line as well as the line itself when it is valid.
    std::size_t records;  // kept in the file
    std::string note;     // expected note after "transfers.jsonl:2: skipped: "; empty for none
    friend void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }
};

class DamagedLines : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedLines, AreSkippedWithANoteAndTheRestKept) {
    const Damage& c = GetParam();
    TempFolder folder;
    const std::string log = folder / "transfers.jsonl";
    const std::string good = FormatRecord(Complete());
    // The line under test is always the second. A good record follows it unless it is to be the
    // last, in which case the file ends without a newline.
    WriteRaw(log, good + "\n" + c.line + (c.last ? "" : "\n" + good + "\n"));

    const LogRead read = ReadLog(log);
    EXPECT_EQ(read.records.size(), c.records);
    if (c.note.empty()) {
        EXPECT_EQ(read.notes, std::vector<std::string>{});
    } else {
        ASSERT_EQ(read.notes.size(), 1u);
        // Only the beginning is compared, so expected notes may stop before the end of a message.
        EXPECT_TRUE(read.notes[0].starts_with("transfers.jsonl:2: skipped: " + c.note))
            << read.notes[0];
    }

    // A torn line never swallows the record appended after it.
    std::string error;
    // When the file ends without a newline, the writer has to begin a new line first, or this
    // record would become part of the damaged one.
    ASSERT_TRUE(AppendRecord(log, Minimal("rmdir"), error)) << error;
    const LogRead after = ReadLog(log);
    ASSERT_FALSE(after.records.empty());
    EXPECT_EQ(after.records.back().operation, "rmdir");
    // The damage still gives its one note and the append adds none.
    EXPECT_EQ(after.notes.size(), c.note.empty() ? 0u : 1u);
}

// Cut inside a string, as a crash in the middle of a write leaves it.
const std::string kTorn = [] {
    const std::string line = FormatRecord(Complete());
    // The searched text is 10 bytes long, so 12 keeps two bytes of the path: "/" and the first of
    // the three bytes of "程". The cut thus falls inside a character, which is why the cases below
    // expect ill-formed UTF-8.
    return line.substr(0, line.find("\"remote\":\"") + 12);
}();

// Two good records surround the line, or one comes before it when it is last; a count one higher
// means the line itself is accepted. Columns count from 1: in the text after the object, the first
// object takes 11 characters and a space, so the second brace is at 13. For the number too large
// for a double, 93 characters precede its 401 digits, so its last digit is at 494.
INSTANTIATE_TEST_SUITE_P(
    TransferLog, DamagedLines,
    ::testing::Values(
        Damage{"torn last line", kTorn, true, 1, "not JSON (invalid string: ill-formed UTF-8"},
        Damage{"torn line then more", kTorn, false, 2,
               "not JSON (invalid string: ill-formed UTF-8"},
        Damage{"complete last line without newline", FormatRecord(Minimal("rm")), true, 2, ""},
        Damage{"blank line", " \r", false, 2, ""},
        Damage{"line of 8 MB", std::string(8 << 20, '{'), false, 2, "longer than 65536 bytes"},
        Damage{"line of 8 MB at the end", std::string(8 << 20, 'x'), true, 1,
               "longer than 65536 bytes (last line without"},
        Damage{"not JSON", "hello", false, 2, "not JSON (invalid literal at column 1)"},
        Damage{"not an object", "[1, 2]", false, 2, "not a JSON object"},
        Damage{"text after the object", R"({"op":"rm"} {})", false, 2,
               "not JSON (unexpected '{'; expected end of input at column 13)"},
        Damage{"nested object", R"({"link":{"kind":"net"}})", false, 2, "nested value"},
        Damage{"number for a text", R"({"start":1,"end":1,"op":"rm"})", false, 2, "bad \"start\""},
        Damage{"text for a number",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","bytes":"12"})",
               false, 2, "bad \"bytes\""},
        Damage{"fraction for a count",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","retries":1.5})",
               false, 2, "bad \"retries\""},
        Damage{"no operation",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z"})", false, 2,
               "no \"op\""},
        Damage{"raw control character", "{\"op\":\"a\tb\"}", false, 2,
               "not JSON (invalid string: control character U+0009 (HT) must be escaped"},
        Damage{"bytes that are not UTF-8", "{\"op\":\"\xff\"}", false, 2,
               "not JSON (invalid string: ill-formed UTF-8 byte"},
        Damage{"number past a double",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","medianRttMs":1)" +
                   std::string(400, '0') + "}",
               false, 2, "not JSON (number overflow parsing at column 494)"},
        Damage{"lone surrogate", R"({"op":"\ud800"})", false, 2,
               "not JSON (invalid string: surrogate"},
        Damage{"count out of range",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","port":4294967296})",
               false, 2, "bad \"port\""},
        Damage{"negative count",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","bytes":-1})",
               false, 2, "bad \"bytes\""},
        Damage{"keys of a later version are passed over",
               R"({"start":"2026-12-16T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm","later":{"a":[1,{}]}})",
               false, 3, ""},
        Damage{"date that does not exist",
               R"({"start":"2026-02-30T10:32:14.123Z","end":"2026-12-16T10:32:14.123Z",)"
               R"("op":"rm"})",
               false, 2, "bad \"start\""}));

// A scan hands over one record at a time, can be stopped, and given the bytes an earlier one
// read sees exactly what that one saw, however the log has grown since.
TEST(TransferLog, ScansAreStreamsThatStopAndRepeat) {
    TempFolder folder;
    const std::string log = folder / "transfers.jsonl";
    std::string error;
    for (int i = 0; i < 5; ++i) {
        Record r = Minimal("rm");
        // Numbers the records, so that order and gaps show in `seen`.
        r.lineReached = i;
        ASSERT_TRUE(AppendRecord(log, r, error)) << error;
        if (i == 2) WriteRaw(log, "junk\n");
    }
    std::vector<std::int64_t> seen;
    std::vector<std::string> notes;
    const auto collect = [&](const Record& r) {
        seen.push_back(*r.lineReached);
        return true;
    };
    const LogScan all = ScanLog(log, collect, [&](const std::string& n) { notes.push_back(n); });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(all.records, 5u);
    EXPECT_EQ(all.skipped, 1u);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "transfers.jsonl:4: skipped: not JSON (invalid literal at column 1)"}));
    EXPECT_TRUE(all.error.empty());

    // This record has no lineReached, which `collect` reads unconditionally, so the next scan has
    // to end before it.
    ASSERT_TRUE(AppendRecord(log, Minimal("rmdir"), error)) << error;
    seen.clear();
    // The byte count from the first scan is the limit, and the notes go nowhere this time.
    const LogScan again = ScanLog(log, collect, {}, all.bytes);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(again.bytes, all.bytes);

    seen.clear();
    const LogScan stopped = ScanLog(log, [&](const Record& r) {
        seen.push_back(*r.lineReached);
        // False stops the scan: the first record leaves one entry and continues, the second makes
        // two and ends it.
        return seen.size() < 2;
    });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1}));
    // Read as far as the line it stopped at.
    std::ifstream in(log, std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The 2 stands for the newlines that getline removed. The record that stopped the scan counts
    // as read.
    EXPECT_EQ(stopped.bytes, first.size() + second.size() + 2);
}

TEST(TransferLog, WritersAtOnceNeverMixTheirLines) {
    TempFolder folder;
    const std::string log = folder / "transfers.jsonl";
    constexpr int kWriters = 4;
    constexpr int kEach = 500;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Separate processes share no lock in memory, so whatever keeps lines apart has to work
        // through the file.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves only through _exit. Returning from the test would run the
            // destructor of its copy of `folder` and delete the log under the other writers.
            Record r = Complete();
            r.machine = "writer" + std::to_string(w);
            for (int i = 0; i < kEach; ++i) {
                r.lineReached = i;
                // Lines of many sizes, some far beyond a pipe's atomic size.
                r.remotePath = std::string(static_cast<std::size_t>(i * 37 % 9000), 'p');
                std::string error;
                // The exit status is how a failed append in the child reaches the parent's check.
                if (!AppendRecord(log, r, error)) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        // All writers must have finished before the log is read, or the count below could come up
        // short.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const LogRead read = ReadLog(log);
    EXPECT_EQ(read.notes, std::vector<std::string>{});
    ASSERT_EQ(read.records.size(), std::size_t{kWriters * kEach});
    // A new key starts at zero, so this holds the number each writer's next record must carry.
    // Writers may interleave freely, but each one's own records must stay in order.
    std::map<std::string, std::int64_t> next;
    for (const Record& r : read.records) {
        ASSERT_TRUE(r.lineReached.has_value());
        EXPECT_EQ(*r.lineReached, next[r.machine]++) << r.machine;
        // The length follows from the record's number: 243 gives 8991 and 244 wraps round to 28. A
        // record with part of its path lost would not fit.
        EXPECT_EQ(r.remotePath.size(), static_cast<std::size_t>(*r.lineReached * 37 % 9000));
    }
    EXPECT_EQ(next.size(), std::size_t{kWriters});
}

TEST(TransferLog, OnlyRegularFilesAreWrittenAndNothingWaits) {
    TempFolder folder;
    // If an open ever waited on a FIFO, end the test rather than hang it.
    ::alarm(60);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = folder / "dir";
    fs::create_directory(dir);
    // An empty regular file, used below where a folder should be.
    WriteRaw(folder / "file", "");

    struct Refused {
        const char* name;
        std::string path;
        bool openReader;
    };
    for (const Refused& c :
         {Refused{"FIFO nobody reads", fifo, false}, Refused{"FIFO with a reader", fifo, true},
          Refused{"directory", dir, false},
          Refused{"folder that is a file", folder / "file/transfers.jsonl", false},
          Refused{"no path", "", false}}) {
        SCOPED_TRACE(c.name);
        // With O_NONBLOCK this open returns without waiting for a writer. A FIFO that has a reader
        // can be opened for writing, so here the append must refuse it for what it is and not
        // because the open fails.
        const int reader = c.openReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::string error;
        EXPECT_FALSE(AppendRecord(c.path, Complete(), error));
        EXPECT_FALSE(error.empty());
        if (reader >= 0) {
            char byte;
            // Zero means that no writer has it open and -1 that there is nothing to read; either
            // way no byte was written.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "a record went into the FIFO";
            ::close(reader);
        }
    }
    // Reading must not wait for a writer either; the FIFO gives a note instead.
    const LogRead fromFifo = ReadLog(fifo);
    EXPECT_TRUE(fromFifo.records.empty());
    EXPECT_EQ(fromFifo.notes, std::vector<std::string>{"fifo: not a regular file"});

    // A symlink to the log is a legitimate setup.
    const std::string target = folder / "real.jsonl";
    const std::string link = folder / "transfers.jsonl";
    // The target does not exist yet, so the append has to create it through the link.
    fs::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(AppendRecord(link, Complete(), error)) << error;
    EXPECT_EQ(ReadLog(target).records.size(), 1u);
    ::alarm(0);

    // No log yet is an empty log, not a problem.
    const LogRead missing = ReadLog(folder / "none.jsonl");
    // Both have to be empty, which sets a missing log apart from the FIFO above with its note.
    EXPECT_TRUE(missing.records.empty() && missing.notes.empty());
}

TEST(TransferLog, DefaultPathFollowsTheEnvironment) {
    struct Case {
        const char* log;
        const char* state;
        const char* home;
        std::string path;
    };
    const char* const names[] = {"NCFERRY_LOG", "XDG_STATE_HOME", "HOME"};
    // The environment belongs to the whole process, so the values are put back at the end; nullopt
    // keeps an unset variable apart from an empty one.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // NCFERRY_LOG wins when it is not empty, then XDG_STATE_HOME if it is an absolute path, then
    // the folder under HOME. With none of them the path is empty, which AppendRecord refuses.
    for (const Case& c : {
             Case{"/var/log/nc.jsonl", "/s", "/h", "/var/log/nc.jsonl"},
             Case{"", "/s", "/h", "/s/ncferry/transfers.jsonl"},
             Case{nullptr, "relative", "/h", "/h/.local/state/ncferry/transfers.jsonl"},
             Case{nullptr, nullptr, "/h", "/h/.local/state/ncferry/transfers.jsonl"},
             Case{nullptr, nullptr, nullptr, ""},
         }) {
        // In the same order as `names`, since the loop pairs them by index.
        const char* values[] = {c.log, c.state, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) {
                ::setenv(names[i], values[i], 1);
            } else {
                ::unsetenv(names[i]);
            }
        }
        // An EXPECT and not an ASSERT, because a failure must not leave the test before the
        // variables are restored.
        EXPECT_EQ(DefaultLogPath(), c.path);
    }
    for (const auto& [name, value] : saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

}  // namespace
}  // namespace ncferry::translog
