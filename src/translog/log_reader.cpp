// Reading the transfer log back: a JSON parser for exactly the flat objects FormatRecord
// writes, and a line reader that never holds more than one bounded line.
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fileservice/local_file.h"
#include "translog/transfer_log.h"
#include "translog/utf8.h"

namespace ncferry::translog {
namespace {

struct Value {
    enum Kind { kString, kNumber, kBool, kNull } kind = kNull;
    std::string text;  // the string, or the number as written
    bool flag = false;
};

class LineParser {
  public:
    explicit LineParser(std::string_view line) : s_(line) {}

    // Calls visit(key, value) for each member; false with `why` set when the line is not one
    // flat JSON object or visit refuses a member.
    template <typename Visit>
    bool Object(Visit&& visit, std::string& why) {
        SkipSpace();
        if (!Take('{')) return Fail(why, "not a JSON object");
        SkipSpace();
        if (!Take('}')) {
            std::string key;
            Value value;
            do {
                SkipSpace();
                if (Peek() != '"' || !String(key, why)) return Fail(why, "expected a key");
                SkipSpace();
                if (!Take(':')) return Fail(why, "expected ':' after \"" + key + "\"");
                SkipSpace();
                if (!ParseValue(value, why)) return false;
                if (!visit(key, value, why)) return false;
                SkipSpace();
            } while (Take(','));
            if (!Take('}')) return Fail(why, "expected ',' or '}' at column " + Column());
        }
        SkipSpace();
        if (i_ != s_.size()) return Fail(why, "text after the object at column " + Column());
        return true;
    }

  private:
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool Take(char c) {
        if (Peek() != c || i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    void SkipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    std::string Column() const { return std::to_string(i_ + 1); }
    bool Fail(std::string& why, std::string text) {
        if (why.empty()) why = std::move(text);
        return false;
    }

    bool Hex4(char32_t& unit) {
        if (s_.size() - i_ < 4) return false;
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    bool String(std::string& out, std::string& why) {
        out.clear();
        ++i_;  // the opening quote
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(why, "control character in a string at column " + Column());
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char e = Peek();
            ++i_;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t unit = 0;
                    if (!Hex4(unit)) return Fail(why, "bad \\u escape at column " + Column());
                    if (unit >= 0xD800 && unit <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                        const std::size_t back = i_;
                        i_ += 2;
                        char32_t low = 0;
                        if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            i_ = back;
                        }
                    }
                    // A lone surrogate has no UTF-8 form.
                    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
                    detail::AppendUtf8(out, unit);
                    break;
                }
                default:
                    return Fail(why, "bad escape at column " + Column());
            }
        }
        return Fail(why, "unterminated string");
    }

    bool Digits() {
        const std::size_t from = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > from;
    }

    bool Number(std::string& out, std::string& why) {
        const std::size_t from = i_;
        Take('-');
        if (Peek() == '0') {
            ++i_;
        } else if (!Digits()) {
            return Fail(why, "bad number at column " + Column());
        }
        if (Take('.') && !Digits()) return Fail(why, "bad number at column " + Column());
        if (Peek() == 'e' || Peek() == 'E') {
            ++i_;
            if (!Take('+')) Take('-');
            if (!Digits()) return Fail(why, "bad number at column " + Column());
        }
        out.assign(s_.substr(from, i_ - from));
        return true;
    }

    bool Word(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    bool ParseValue(Value& v, std::string& why) {
        const char c = Peek();
        if (c == '"') {
            v.kind = Value::kString;
            return String(v.text, why);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::kNumber;
            return Number(v.text, why);
        }
        if (Word("true") || Word("false")) {
            v.kind = Value::kBool;
            v.flag = c == 't';
            return true;
        }
        if (Word("null")) {
            v.kind = Value::kNull;
            return true;
        }
        if (c == '{' || c == '[') return Fail(why, "nested value at column " + Column());
        return Fail(why, "bad value at column " + Column());
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

template <typename T>
bool Integer(const Value& v, T& out) {
    if (v.kind != Value::kNumber) return false;
    const char* end = v.text.data() + v.text.size();
    const auto [ptr, ec] = std::from_chars(v.text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

bool Decimal(const Value& v, double& out) {
    if (v.kind != Value::kNumber) return false;
    const char* end = v.text.data() + v.text.size();
    const auto [ptr, ec] = std::from_chars(v.text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

template <typename T>
bool OptionalInteger(const Value& v, std::optional<T>& out) {
    T value{};
    if (!Integer(v, value)) return false;
    out = value;
    return true;
}

// Fills `r` from one line; false with `why` when the line is not a record.
bool ParseRecord(std::string_view line, Record& r, std::string& why) {
    bool haveStart = false, haveEnd = false, haveOp = false;
    LinkCounters counters;
    bool haveCounters = false;
    const auto visit = [&](const std::string& key, const Value& v, std::string& reason) {
        if (v.kind == Value::kNull) return true;  // absent
        bool good = true;
        const auto text = [&](std::string& field) {
            good = v.kind == Value::kString;
            if (good) field = v.text;
        };
        const auto counter = [&](auto& field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, double>) {
                good = Decimal(v, field);
            } else {
                good = Integer(v, field);
            }
            haveCounters = true;
        };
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
            r.ok = v.flag;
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
        }  // keys of later versions are passed over
        if (!good) reason = "bad \"" + key + "\"";
        return good;
    };
    if (!LineParser(line).Object(visit, why)) return false;
    if (!haveStart || !haveEnd || !haveOp) {
        why = !haveStart ? "no \"start\"" : !haveEnd ? "no \"end\"" : "no \"op\"";
        return false;
    }
    if (haveCounters) r.counters = counters;
    return true;
}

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

bool Blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

LogRead ReadLog(const std::string& path) {
    LogRead out;
    std::string label = FileName(path);
    if (label.empty()) label = path;
    fileservice::LocalFile file;
    if (!file.Open(path)) {
        if (!file.Missing()) out.notes.push_back(label + ": " + file.Error());
        return out;
    }

    std::size_t lineNumber = 0;
    std::string line;
    bool overlong = false;
    const auto finish = [&](bool terminated) {
        ++lineNumber;
        const std::string where = label + ":" + std::to_string(lineNumber) + ": skipped: ";
        const std::string torn = terminated ? "" : " (last line without its newline)";
        std::string why;
        Record record;
        if (overlong) {
            out.notes.push_back(where + "longer than " + std::to_string(kMaxRecordBytes) +
                                " bytes" + torn);
        } else if (Blank(line)) {
            // empty lines carry nothing; AppendRecord writes one after a torn line
        } else if (ParseRecord(line, record, why)) {
            out.records.push_back(std::move(record));
        } else {
            out.notes.push_back(where + why + torn);
        }
        line.clear();
        overlong = false;
    };

    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const std::ptrdiff_t got = file.Read(buffer.data(), buffer.size());
        if (got < 0) {
            out.notes.push_back(label + ": " + file.Error());
            break;
        }
        if (got == 0) break;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const std::size_t newline = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, newline);
            if (!overlong && line.size() + piece.size() < kMaxRecordBytes) {
                line.append(piece);
            } else {
                overlong = true;
                line.clear();
            }
            if (newline == std::string_view::npos) break;
            finish(true);
            chunk.remove_prefix(newline + 1);
        }
    }
    if (!line.empty() || overlong) finish(false);
    return out;
}

}  // namespace ncferry::translog
