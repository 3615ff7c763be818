// Reading the transfer log back: one bounded line at a time, each parsed on its own, so a log
// of any size costs no more than its longest line.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fileservice/local_file.h"
#include "translog/log_reader.h"
#include "translog/transfer_log.h"
#include "translog/utc_time.h"

namespace ncferry::translog {
namespace {

using Json = nlohmann::json;

// One member of the line's object, as the parser hands it over.
struct Value {
    // Says which one of the fields below counts. The others may hold leftovers, since one Value
    // serves all members of a line.
    enum Kind { kNull, kBool, kInteger, kUnsigned, kFloat, kString, kNested } kind = kNull;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double number = 0;
    std::string text;
};

// Takes the line's events straight from the parser, without building a document: each member
// of the top-level object goes to `visit` in line order; objects and arrays below it only
// count as nested values. Whatever is not one JSON object is a problem for `why`.
template <typename Visit>
class Members : public nlohmann::json_sax<Json> {
  public:
    // Both references are kept, so the visitor and the reason must outlive the parse.
    Members(Visit& visit, std::string& why) : visit_(visit), why_(why) {}

    bool null() override {
        return Member([](Value&) {}, Value::kNull);
    }
    bool boolean(bool b) override {
        return Member([&](Value& v) { v.flag = b; }, Value::kBool);
    }
    // The parser sends integers with a minus sign here and the others to number_unsigned: -12
    // arrives as kInteger, 12 as kUnsigned.
    bool number_integer(number_integer_t n) override {
        return Member([&](Value& v) { v.integer = n; }, Value::kInteger);
    }
    bool number_unsigned(number_unsigned_t n) override {
        return Member([&](Value& v) { v.unsignedInteger = n; }, Value::kUnsigned);
    }
    bool number_float(number_float_t n, const string_t&) override {
        return Member([&](Value& v) { v.number = n; }, Value::kFloat);
    }
    bool string(string_t& s) override {
        // The parser lets a handler take its string, so swapping saves a copy of every text value.
        return Member([&](Value& v) { v.text.swap(s); }, Value::kString);
    }
    bool binary(binary_t&) override {
        return Member([](Value&) {}, Value::kNested);
    }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return Refuse("not a JSON object");
        return Open();
    }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        // Names inside nested values are passed over, so key_ stays the name of a top-level
        // member.
        if (depth_ == 1) key_.swap(k);
        return true;
    }
    // The parser's own words, without the text it read: that may be anything, of any length.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // A reason that is already there is kept, as it came first.
        if (!why_.empty()) return false;
        std::string what = e.what();
        // From "... while parsing value - invalid literal; last read: 'nux'" this leaves "invalid
        // literal": the first cut drops everything through the dash, the second the echo of the
        // input.
        if (const std::size_t dash = what.find(" - "); dash != std::string::npos) {
            what.erase(0, dash + 3);
            const std::size_t echo = what.find("; last read");
            if (echo != std::string::npos) what.erase(echo);
        } else {
            // "[json.exception.out_of_range.406] number overflow parsing '1e999'": the number
            // may be of any length.
            what.erase(0, what.find("] ") + 2);
            // Without a quote find() gives npos, and erase(npos) would throw; min() turns that
            // into an erase at the end, which removes nothing.
            what.erase(std::min(what.find(" '"), what.size()));
        }
        // The parser counts characters from the start of its input, which is a single line, so the
        // position serves as the column.
        why_ = "not JSON (" + what + " at column " + std::to_string(position) + ")";
        return false;
    }

  private:
    // The depth decides what becomes of a plain value: at 0 it is the whole text and is refused,
    // at 1 it goes to the visitor, and deeper it is ignored as part of a nested value. A false
    // from the visitor ends the parse at once.
    template <typename Fill>
    bool Member(Fill&& fill, Value::Kind kind) {
        if (depth_ == 0) return Refuse("not a JSON object");
        if (depth_ > 1) return true;
        value_.kind = kind;
        fill(value_);
        return visit_(key_, value_, why_);
    }
    // Notes the member's name when its value opens, because the visitor hears of it only when it
    // closes. For {"a":{"b":[1]}} the depth runs 1, 2, 3, 2, 1, 0, and the visitor is called once,
    // for "a", when the depth falls back to 1.
    bool Open() {
        if (depth_ == 1) nestedKey_ = key_;
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        // Above 1 an inner value has closed inside a nested one; 0 is the end of the line's own
        // object. Neither is a member to report.
        if (depth_ != 1) return true;
        value_.kind = Value::kNested;
        return visit_(nestedKey_, value_, why_);
    }
    bool Refuse(const char* what) {
        why_ = what;
        return false;
    }

    Visit& visit_;
    std::string& why_;
    int depth_ = 0;
    std::string key_;
    std::string nestedKey_;
    Value value_;
};

// Accepts a whole number only if T can hold it, and leaves `out` alone otherwise. For an 8-bit
// unsigned T, 255 passes while 256 and -1 fail; 5.0 fails for every T, because it arrives as
// kFloat.
template <typename T>
bool Integer(const Value& v, T& out) {
    if (v.kind == Value::kUnsigned) {
        if (v.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(v.unsignedInteger);
        return true;
    }
    if (v.kind != Value::kInteger) return false;
    // An unsigned T is tested against 0 alone: comparing a negative number with T's limits could
    // convert it to a huge unsigned one.
    if constexpr (std::is_unsigned_v<T>) {
        if (v.integer < 0) return false;
        out = static_cast<T>(v.integer);
    } else {
        if (v.integer < std::numeric_limits<T>::min() || v.integer > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(v.integer);
    }
    return true;
}

// Goes through a plain value so that a number that does not fit leaves the optional as it was.
template <typename T>
bool OptionalInteger(const Value& v, std::optional<T>& out) {
    T value{};
    if (!Integer(v, value)) return false;
    out = value;
    return true;
}

}  // namespace

// Fills `r` member by member in line order, so a false return can leave it partly filled; pass a
// fresh record. `why` must be empty on entry, because any text in it counts as a failure. When a
// name occurs twice, the later value that is not null wins.
bool ParseRecord(std::string_view line, Record& r, std::string& why) {
    bool haveStart = false, haveEnd = false, haveOp = false;
    LinkCounters counters;
    bool haveCounters = false;
    auto visit = [&](const std::string& key, Value& v, std::string& reason) {
        // A null "start" therefore does not fail here but at the end, as a missing one.
        if (v.kind == Value::kNull) return true;  // absent
        bool good = true;
        const auto text = [&](std::string& field) {
            good = v.kind == Value::kString;
            if (good) field.swap(v.text);
        };
        // Picks the conversion from the field's type. A double takes any JSON number, so a round
        // trip of 12 and one of 12.5 both pass, while a count takes only an integer in its range.
        const auto counter = [&](auto& field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, double>) {
                good = true;
                if (v.kind == Value::kFloat) {
                    // Past the range of a double the parser gives infinity, which JSON has not.
                    good = std::isfinite(v.number);
                    field = v.number;
                } else if (v.kind == Value::kInteger) {
                    field = static_cast<double>(v.integer);
                } else if (v.kind == Value::kUnsigned) {
                    field = static_cast<double>(v.unsignedInteger);
                } else {
                    good = false;
                }
            } else {
                good = Integer(v, field);
            }
            // One counter is enough to give the record a set of counters; those the line lacks
            // keep their defaults.
            haveCounters = true;
        };
        bool known = true;
        if (key == "start" || key == "end") {
            good = v.kind == Value::kString &&
                   ParseUtcTime(v.text, key == "start" ? r.startMs : r.endMs);
            (key == "start" ? haveStart : haveEnd) = good;
        } else if (key == "user") {
            text(r.user);
        } else if (key == "host") {
            text(r.host);
        } else if (key == "program") {
            text(r.program);
        } else if (key == "op") {
            text(r.operation);
            // An empty "op" counts as missing, so the line is refused in the end.
            haveOp = good && !r.operation.empty();
        } else if (key == "machine") {
            text(r.machine);
        } else if (key == "link") {
            text(r.link);
        } else if (key == "address") {
            text(r.address);
        } else if (key == "port") {
            good = OptionalInteger(v, r.port);
        } else if (key == "id") {
            good = OptionalInteger(v, r.deviceId);
        } else if (key == "remote") {
            text(r.remotePath);
        } else if (key == "local") {
            text(r.localPath);
        } else if (key == "bytes") {
            good = OptionalInteger(v, r.bytes);
        } else if (key == "sha256") {
            text(r.sha256);
        } else if (key == "code") {
            good = Integer(v, r.resultCode);
        } else if (key == "result") {
            text(r.resultText);
        } else if (key == "ok") {
            good = v.kind == Value::kBool;
            r.ok = good && v.flag;
        } else if (key == "exit") {
            good = OptionalInteger(v, r.exitStatus);
        } else if (key == "retriesSpent") {
            good = Integer(v, r.retriesSpent);
        } else if (key == "attempts") {
            counter(counters.attempts);
        } else if (key == "retries") {
            counter(counters.retries);
        } else if (key == "timeouts") {
            counter(counters.timeouts);
        } else if (key == "lrcErrors") {
            counter(counters.lrcErrors);
        } else if (key == "echoMismatches") {
            counter(counters.echoMismatches);
        } else if (key == "medianRttMs") {
            counter(counters.medianRttMs);
        } else if (key == "worstRttMs") {
            counter(counters.worstRttMs);
        } else if (key == "lineReached") {
            good = OptionalInteger(v, r.lineReached);
        } else if (key == "restartLine") {
            good = OptionalInteger(v, r.restartLine);
        } else {
            // Unknown names are skipped whatever their value, even a nested one, so a line with
            // additional members still reads.
            known = false;
        }
        if (known && !good) {
            reason = (v.kind == Value::kNested ? "nested value in \"" : "bad \"") + key + "\"";
            return false;
        }
        return true;
    };
    Members<decltype(visit)> members(visit, why);
    // By default the parser also refuses text after the object, so two records run together on one
    // line are an error, not one record.
    if (!Json::sax_parse(line.begin(), line.end(), &members) || !why.empty()) {
        if (why.empty()) why = "not a JSON object";
        return false;
    }
    if (!haveStart || !haveEnd || !haveOp) {
        // Names only the first one missing, in the order start, end, op.
        why = !haveStart ? "no \"start\"" : !haveEnd ? "no \"end\"" : "no \"op\"";
        return false;
    }
    // Without any counter in the line, r.counters stays as the caller passed it.
    if (haveCounters) r.counters = counters;
    return true;
}

namespace {

// The last part of the path, UTF-8 in and out: a path made from a plain string would be read
// in the ANSI code page on Windows. A path that is no UTF-8 there is shown whole.
std::string FileName(const std::string& path) {
    try {
        const std::u8string name =
            std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
        return std::string(name.begin(), name.end());
    } catch (const std::exception&) {
        return path;
    }
}

// "\r" is in the set so that an empty line ending in CRLF is blank too.
bool Blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

// Feeds each good record to `onRecord` and each bad line to `onSkipped`, which may be empty;
// `onRecord` may not. A file that does not exist gives an empty scan without an error. When a read
// fails midway, the records before it have already been delivered. A `limit` that falls inside a
// line makes its first part count as a last line without newline.
LogScan ScanLog(const std::string& path, const std::function<bool(const Record&)>& onRecord,
                const std::function<void(const std::string&)>& onSkipped, std::uint64_t limit) {
    LogScan scan;
    std::string label = FileName(path);
    // A path ending in a separator has no last part, so the whole path stands in for it.
    if (label.empty()) label = path;
    fileservice::LocalFile file;
    if (!file.Open(path)) {
        if (!file.Missing()) scan.error = label + ": " + file.Error();
        return scan;
    }

    std::size_t lineNumber = 0;
    std::string line;
    // Pieces are appended only while the line stays below this size, so the buffer never has to
    // grow.
    line.reserve(kMaxRecordBytes);
    bool overlong = false;
    // False when onRecord asked to stop.
    const auto finish = [&](bool terminated) {
        // Blank and overlong lines are counted too, so a note's number is the line's place in the
        // file.
        ++lineNumber;
        std::string why;
        Record record;
        bool more = true;
        // Must be tested first: the text of an overlong line has been thrown away, so it would
        // pass for a blank one.
        if (overlong) {
            why = "longer than " + std::to_string(kMaxRecordBytes) + " bytes";
        } else if (Blank(line)) {
            // empty lines carry nothing; AppendRecord writes one after a torn line
        } else if (ParseRecord(line, record, why)) {
            ++scan.records;
            more = onRecord(record);
        }
        // A blank line leaves `why` empty and so counts neither as a record nor as skipped.
        if (!why.empty()) {
            ++scan.skipped;
            if (onSkipped) {
                onSkipped(label + ":" + std::to_string(lineNumber) + ": skipped: " + why +
                          (terminated ? "" : " (last line without its newline)"));
            }
        }
        line.clear();
        overlong = false;
        return more;
    };

    std::array<char, 64 * 1024> buffer;
    while (scan.bytes < limit) {
        // With a limit of 100000 the first read asks for 65536 bytes and, if it gets them all, the
        // second for 34464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - scan.bytes));
        const std::ptrdiff_t got = file.Read(buffer.data(), want);
        if (got < 0) {
            scan.error = label + ": " + file.Error();
            return scan;
        }
        if (got == 0) break;
        scan.bytes += static_cast<std::uint64_t>(got);
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const std::size_t newline = chunk.find('\n');
            // Without a newline this is the whole rest of the chunk; `line` carries it over to the
            // next read.
            const std::string_view piece = chunk.substr(0, newline);
            // The strict test leaves room for the newline: with it, a line has at most
            // kMaxRecordBytes bytes.
            if (!overlong && line.size() + piece.size() < kMaxRecordBytes) {
                line.append(piece);
            } else {
                // From here to its newline the line is dropped piece by piece; finish() then notes
                // it and clears the flag.
                overlong = true;
                line.clear();
            }
            if (newline == std::string_view::npos) break;
            // If the line's newline is at index 39 of a 100-byte chunk, 60 bytes are taken off
            // again, so the count ends right behind that newline.
            if (!finish(true)) {
                // What was read is accounted for up to this line only.
                scan.bytes -= chunk.size() - newline - 1;
                scan.stopped = true;
                return scan;
            }
            chunk.remove_prefix(newline + 1);
        }
    }
    // A last line without its newline is still parsed, and a complete record in it is delivered
    // like any other. The byte count needs no correction here, since nothing was read beyond this
    // line.
    if (!line.empty() || overlong) {
        if (!finish(false)) scan.stopped = true;
    }
    return scan;
}

// Holds all records in memory, in file order, unlike ScanLog.
LogRead ReadLog(const std::string& path) {
    LogRead out;
    const LogScan scan = ScanLog(
        path,
        [&](const Record& r) {
            out.records.push_back(r);
            return true;
        },
        [&](const std::string& note) { out.notes.push_back(note); });
    // Comes after the notes on skipped lines; the records read before the failure are still
    // returned.
    if (!scan.error.empty()) out.notes.push_back(scan.error);
    return out;
}

}  // namespace ncferry::translog
