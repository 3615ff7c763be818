// Writing the transfer log: the JSON line of a record and its append.
#include "translog/transfer_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "translog/log_append.h"
#include "translog/utf8.h"

namespace ncferry::translog {
namespace {

enum StringField {
    kUser,
    kHost,
    kProgram,
    kOperation,
    kMachine,
    kLink,
    kAddress,
    kRemote,
    kLocal,
    kSha256,
    kResult,
    kStringFieldCount
};
using Strings = std::array<std::string, kStringFieldCount>;

std::array<std::string_view, kStringFieldCount> StringsOf(const Record& r) {
    return {r.user,    r.host,       r.program,   r.operation, r.machine,   r.link,
            r.address, r.remotePath, r.localPath, r.sha256,    r.resultText};
}

constexpr char kHex[] = "0123456789abcdef";

// The JSON string body of `in`, stopping before the first piece (escape or UTF-8 sequence)
// that would take it past `limit` bytes, so a cut never splits one.
std::string Escape(std::string_view in, std::size_t limit) {
    std::string out;
    char piece[8];
    for (std::size_t i = 0; i < in.size();) {
        std::size_t used = 1;
        std::size_t length = 0;
        char32_t cp = 0;
        const std::size_t n = detail::Utf8Sequence(in, i, cp);
        // Bytes that are not UTF-8 stand for their Latin-1 character; control characters
        // (C1 too) are escaped so the line is safe to show on a terminal.
        const char32_t ch = n == 0 ? static_cast<unsigned char>(in[i]) : cp;
        if (n > 1 && ch >= 0xA0) {
            used = n;
            std::memcpy(piece, in.data() + i, n);
            length = n;
        } else if (ch == '"' || ch == '\\') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(ch);
            length = 2;
        } else if (ch == '\n' || ch == '\t' || ch == '\r') {
            piece[0] = '\\';
            piece[1] = ch == '\n' ? 'n' : ch == '\t' ? 't' : 'r';
            length = 2;
        } else if (ch < 0x20 || ch >= 0x7F) {
            used = n == 0 ? 1 : n;
            std::memcpy(piece, "\\u00", 4);
            piece[4] = kHex[(ch >> 4) & 0xF];
            piece[5] = kHex[ch & 0xF];
            length = 6;
        } else {
            piece[0] = static_cast<char>(ch);
            length = 1;
        }
        if (out.size() + length > limit) break;
        out.append(piece, length);
        i += used;
    }
    return out;
}

template <typename T>
std::string Number(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) value = 0;  // JSON has no NaN or infinity
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

class ObjectWriter {
  public:
    void Raw(std::string_view key, std::string_view json) {
        out_ += out_.empty() ? "{\"" : ",\"";
        out_ += key;
        out_ += "\":";
        out_ += json;
    }
    void Text(std::string_view key, std::string_view escaped) {
        Raw(key, "\"");
        out_ += escaped;
        out_ += '"';
    }
    void TextIfAny(std::string_view key, std::string_view escaped) {
        if (!escaped.empty()) Text(key, escaped);
    }
    template <typename T>
    void Num(std::string_view key, T value) {
        Raw(key, Number(value));
    }
    template <typename T>
    void NumIfAny(std::string_view key, const std::optional<T>& value) {
        if (value) Num(key, *value);
    }
    std::string Done() { return std::move(out_) + "}"; }

  private:
    std::string out_;
};

std::string Build(const Record& r, const Strings& s) {
    ObjectWriter o;
    o.Text("start", FormatUtcTime(r.startMs));
    o.Text("end", FormatUtcTime(r.endMs));
    o.Text("user", s[kUser]);
    o.Text("host", s[kHost]);
    o.Text("program", s[kProgram]);
    o.Text("op", s[kOperation]);
    o.TextIfAny("machine", s[kMachine]);
    o.TextIfAny("link", s[kLink]);
    o.TextIfAny("address", s[kAddress]);
    o.NumIfAny("port", r.port);
    o.NumIfAny("id", r.deviceId);
    o.Text("remote", s[kRemote]);
    o.Text("local", s[kLocal]);
    o.NumIfAny("bytes", r.bytes);
    o.TextIfAny("sha256", s[kSha256]);
    o.Num("code", r.resultCode);
    o.Text("result", s[kResult]);
    o.Raw("ok", r.ok ? "true" : "false");
    o.NumIfAny("exit", r.exitStatus);
    o.Num("retriesSpent", r.retriesSpent);
    if (r.counters) {
        const LinkCounters& c = *r.counters;
        o.Num("attempts", c.attempts);
        o.Num("retries", c.retries);
        o.Num("timeouts", c.timeouts);
        o.Num("lrcErrors", c.lrcErrors);
        o.Num("echoMismatches", c.echoMismatches);
        o.Num("medianRttMs", c.medianRttMs);
        o.Num("worstRttMs", c.worstRttMs);
    }
    o.NumIfAny("lineReached", r.lineReached);
    o.NumIfAny("restartLine", r.restartLine);
    return o.Done();
}

}  // namespace

std::string FormatRecord(const Record& record) {
    const auto fields = StringsOf(record);
    Strings escaped;
    std::size_t longest = 0;
    std::size_t stringBytes = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        escaped[i] = Escape(fields[i], std::numeric_limits<std::size_t>::max());
        longest = std::max(longest, escaped[i].size());
        stringBytes += escaped[i].size();
    }
    std::string line = Build(record, escaped);
    if (line.size() < kMaxRecordBytes) return line;

    // Every field gets at most `cap` bytes, the largest cap that fits the line; short fields
    // stay whole and only the long ones are cut.
    const std::size_t budget = kMaxRecordBytes - 1 - (line.size() - stringBytes);
    const auto cost = [&](std::size_t cap) {
        std::size_t total = 0;
        for (const auto& e : escaped) total += std::min(e.size(), cap);
        return total;
    };
    std::size_t low = kCutMark.size();
    std::size_t high = longest;
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (cost(mid) <= budget) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (escaped[i].size() > low)
            escaped[i] = Escape(fields[i], low - kCutMark.size()) + std::string(kCutMark);
    }
    return Build(record, escaped);
}

bool AppendRecord(const std::string& path, const Record& record, std::string& error) {
    if (path.empty()) {
        error = "no transfer log path";
        return false;
    }
    std::string line = FormatRecord(record);
    line += '\n';
    if (line.size() > kMaxRecordBytes) {
        error = path + ": record longer than " + std::to_string(kMaxRecordBytes) + " bytes";
        return false;
    }
    return AppendLine(path, std::move(line), error);
}

}  // namespace ncferry::translog
