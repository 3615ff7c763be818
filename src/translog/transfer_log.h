// The transfer log: one JSON object per line for every operation that moves or changes NC
// files, appended by the CLI and the window, read back by `ncferry log`.
//
// A line, keys in this order (keys of absent values are left out):
//   {"start":"2026-12-16T10:32:14.123Z","end":"...","user":"ann","host":"cell4",
//    "program":"ncferry","op":"put","machine":"mill1","link":"net","address":"192.168.1.20",
//    "port":502,"id":1,"remote":"O0001","local":"/home/ann/O0001.nc","bytes":1234,
//    "sha256":"ab..","code":0,"result":"","ok":true,"exit":0,"retriesSpent":0,
//    "attempts":12,"retries":0,"timeouts":0,"lrcErrors":0,"echoMismatches":0,
//    "medianRttMs":0.4,"worstRttMs":1.2,"lineReached":120,"restartLine":0}
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ncferry::translog {

// Whole line including its newline. FormatRecord cuts string fields to stay within it.
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;
inline constexpr std::string_view kCutMark = "\u2026(cut)";
inline constexpr const char* kLogFileName = "transfers.jsonl";

// What the link counted during the operation.
struct LinkCounters {
    std::uint64_t attempts = 0;
    std::uint64_t retries = 0;
    std::uint64_t timeouts = 0;
    std::uint64_t lrcErrors = 0;
    std::uint64_t echoMismatches = 0;
    double medianRttMs = 0;
    double worstRttMs = 0;
    bool operator==(const LinkCounters&) const = default;
};

// Strings are UTF-8; an empty string is an absent value.
struct Record {
    std::int64_t startMs = 0;  // UTC, milliseconds since 1970
    std::int64_t endMs = 0;
    std::string user;
    std::string host;
    std::string program;    // "ncferry", "ncferry-gui"
    std::string operation;  // "get", "put", "rm", "mkdir", "rmdir", "dnc", "dnc-restart",
                            // "read", "send", "delete", "create"
    // The NC; link is empty when the operation never got as far as choosing one.
    std::string machine;      // name from the machines file, if one was used
    std::string link;         // "net" or "serial"
    std::string address;      // IPv4 address or host name; the serial device's path
    std::optional<int> port;  // UDP port
    std::optional<int> deviceId;
    std::string remotePath;
    std::string localPath;
    std::optional<std::uint64_t> bytes;
    std::string sha256;  // lowercase hex of the bytes moved
    std::int64_t resultCode = 0;
    std::string resultText;
    bool ok = false;
    std::optional<int> exitStatus;  // the CLI's exit status
    std::uint64_t retriesSpent = 0;
    std::optional<LinkCounters> counters;
    // DNC runs: the last line the NC took, and the line a restart began at (0 otherwise).
    std::optional<std::int64_t> lineReached;
    std::optional<std::int64_t> restartLine;
    bool operator==(const Record&) const = default;
};

// "2026-12-16T10:32:14.123Z"; times outside years 0000..9999 are clamped to them.
std::string FormatUtcTime(std::int64_t epochMs);
// The reverse of FormatUtcTime (the milliseconds and the Z are required).
bool ParseUtcTime(std::string_view text, std::int64_t& epochMs);

// Now, UTC, for startMs/endMs.
std::int64_t NowMs();
// Login name of the effective user (the password database, else $USER; on Windows the
// account's name), and this host's name.
std::string CurrentUser();
std::string HostName();

// NCFERRY_LOG if set; else $XDG_STATE_HOME/ncferry/transfers.jsonl when that is absolute; else
// $HOME/.local/state/ncferry/transfers.jsonl; empty when none of them is there. On Windows
// %LOCALAPPDATA%\ncferry\transfers.jsonl after NCFERRY_LOG.
std::string DefaultLogPath();

// One line of JSON without its newline, never longer than kMaxRecordBytes - 1: the longest
// string fields are cut and end in kCutMark when needed. Bytes that are not strict UTF-8
// (utf8.h) stand for their Latin-1 characters, so the line is always valid JSON; control
// characters, DEL and C1 included, are escaped, so it is safe to show on a terminal.
std::string FormatRecord(const Record& record);

// The reverse of FormatRecord: one line (without its newline) back into `record`. False with
// `why` ("not JSON (...)", "bad \"port\"", "no \"op\"") when it is not a record: strict
// JSON and UTF-8, one object, "start", "end" and "op" present, each known key of its type and
// range. Keys of later versions are passed over, whatever they hold.
bool ParseRecord(std::string_view line, Record& record, std::string& why);

// Appends FormatRecord(record) and a newline in a single write(), so lines of writers running at
// once never mix. Creates missing parent folders (0700) and the file (0600; on Windows both
// take the permissions of the folder above). Follows symlinks
// but refuses anything that is not a regular file without waiting on it. False with `error`
// set when nothing or not all of the line could be written.
bool AppendRecord(const std::string& path, const Record& record, std::string& error);

// What a scan of the log met besides its records.
struct LogScan {
    std::uint64_t bytes = 0;    // read this far; a later scan given it as its limit sees the same
    std::uint64_t records = 0;  // lines that were records (all of them, whatever was shown)
    std::uint64_t skipped = 0;  // lines that were not
    bool stopped = false;       // onRecord asked to stop
    // The file could not be opened or read: "transfers.jsonl: ..." (a missing file is no
    // error, but an empty log).
    std::string error;
};

// Reads the log as a stream, one bounded line at a time, holding no more than one line: each
// record goes to `onRecord` in file order (false from it ends the scan), each line that is not a
// record to `onSkipped` as "transfers.jsonl:7: skipped: ...". Reads at most `limit` bytes. Lines
// longer than kMaxRecordBytes are skipped without being held.
LogScan ScanLog(const std::string& path, const std::function<bool(const Record&)>& onRecord,
                const std::function<void(const std::string&)>& onSkipped = {},
                std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

struct LogRead {
    std::vector<Record> records;
    // "transfers.jsonl:7: skipped: ..." for each line that is not a record, or a problem with
    // the whole file ("transfers.jsonl: ...").
    std::vector<std::string> notes;
};

// Every record of the log, in file order, for a log known to be small (a test's, the window's
// last run); ScanLog for any other. A missing file is an empty log with no notes.
LogRead ReadLog(const std::string& path);

// `ncferry log`: a header and one row per record (start UTC, operation, NC, remote path, bytes,
// "ok" or the result), aligned and at most 100 columns wide. Made in two passes, so a log of
// any size is shown without holding it: every record shown is measured first, then each row is
// made on its own.
class LogTable {
  public:
    LogTable();
    void Measure(const Record& record);
    // The header line; empty when nothing was measured.
    std::string Header();
    std::string Row(const Record& record);

  private:
    void Layout();
    static constexpr std::size_t kColumns = 6;
    std::array<std::size_t, kColumns> width_{};
    bool measured_ = false;
    bool laidOut_ = false;
};

// The table of `records` at once; empty for no records.
std::string FormatTable(const std::vector<Record>& records);

// --since: "2026-12-16", "2026-12-16T10:00", "2026-12-16 10:00:00" (UTC, an optional Z), or a
// span back from nowMs: "30m", "2h", "3d", "1w".
bool ParseSince(std::string_view text, std::int64_t nowMs, std::int64_t& epochMs);

// --nc: the record's machine name, address or serial path is `name`, or its NC as the table
// shows a record without a machine name ("192.168.1.20:502/1", also without the "/ID").
bool MatchesNc(const Record& record, std::string_view name);

}  // namespace ncferry::translog
