// A record of the transfer log, one JSON object a line, and its text both ways.
//
// A line, keys in this order (keys of absent values are left out):
//   {"start":"2026-12-16T10:32:14.123Z","end":"...","user":"ann","host":"cell4",
//    "program":"ncferry","op":"put","machine":"mill1","link":"net","address":"192.168.1.20",
//    "port":502,"id":1,"remote":"O0001","local":"/home/ann/O0001.nc","bytes":1234,
//    "sha256":"ab..","code":0,"result":"","ok":true,"exit":0,"retriesSpent":0,
//    "attempts":12,"retries":0,"timeouts":0,"lrcErrors":0,"echoMismatches":0,
//    "medianRttMs":0.4,"worstRttMs":1.2,"lineReached":120,"restartLine":0}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ncferry::translog {

// Whole line including its newline. FormatRecord cuts string fields to stay within it.
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;
inline constexpr std::string_view kCutMark = "\u2026(cut)";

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

// One line of JSON without its newline, never longer than kMaxRecordBytes - 1: the longest
// string fields are cut and end in kCutMark when needed. Bytes that are not strict UTF-8
// (json/utf8.h) stand for their Latin-1 characters, so the line is always valid JSON; control
// characters, DEL and C1 included, are escaped, so it is safe to show on a terminal.
std::string FormatRecord(const Record& record);

// The reverse of FormatRecord: one line (without its newline) back into `record`. False with
// `why` ("not JSON (...)", "bad \"port\"", "no \"op\"") when it is not a record: strict
// JSON and UTF-8, one object, "start", "end" and "op" present, each known key of its type and
// range. Keys of later versions are passed over, whatever they hold.
bool ParseRecord(std::string_view line, Record& record, std::string& why);

}  // namespace ncferry::translog
