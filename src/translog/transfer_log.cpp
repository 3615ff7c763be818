// Writing the transfer log: the JSON line of a record and its append.
#include "translog/identity.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"
#include "translog/utc_time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "translog/log_append.h"
#include "translog/utf8.h"

namespace ncferry::translog {
namespace {

// Keys in the order the header documents.
using Json = nlohmann::ordered_json;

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

// Bytes the serializer gives a code point inside a string: the escapes it writes for quotes,
// backslashes and control characters, and the \u00XX that TerminalSafe puts for DEL and C1.
std::size_t EscapedSize(char32_t cp) {
    if (cp == '"' || cp == '\\' || cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' ||
        cp == '\t')
        return 2;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 6;
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::size_t EscapedSize(std::string_view text) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = detail::Utf8Sequence(text, i, cp);
        size += EscapedSize(cp);
        i += n;
    }
    return size;
}

// The longest start of `text` (valid UTF-8) whose escaped form takes at most `limit` bytes,
// never splitting a character.
std::string_view Prefix(std::string_view text, std::size_t limit) {
    std::size_t size = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t n = detail::Utf8Sequence(text, i, cp);
        if (size + EscapedSize(cp) > limit) break;
        size += EscapedSize(cp);
        i += n;
    }
    return text.substr(0, i);
}

// The serializer escapes the C0 controls only; DEL and the C1 controls, which a terminal may
// act on as well, become \u00XX here. Both only ever stand inside strings, and the text is
// valid UTF-8, so C2 80..C2 9F are exactly the C1 characters.
std::string TerminalSafe(std::string json) {
    if (json.find_first_of("\x7f\xc2") == std::string::npos) return json;
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        unsigned code = 0x100;
        if (c == 0x7F) {
            code = c;
        } else if (c == 0xC2 && i + 1 < json.size() &&
                   static_cast<unsigned char>(json[i + 1]) < 0xA0) {
            code = static_cast<unsigned char>(json[++i]);
        }
        if (code == 0x100) {
            out.push_back(json[i]);
        } else {
            out += "\\u00";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0xF]);
        }
    }
    return out;
}

double Finite(double value) {
    return std::isfinite(value) ? value : 0;
}  // JSON has no NaN

std::string Build(const Record& r, const Strings& s) {
    Json object = Json::object();
    // Each key once and in order: appended, without the lookup an insertion by key makes.
    auto& members = object.get_ref<Json::object_t&>();
    const auto put = [&](const char* key, Json value) {
        members.emplace_back(key, std::move(value));
    };
    const auto textIfAny = [&](const char* key, const std::string& text) {
        if (!text.empty()) put(key, text);
    };
    const auto numberIfAny = [&](const char* key, const auto& value) {
        if (value) put(key, *value);
    };
    put("start", FormatUtcTime(r.startMs));
    put("end", FormatUtcTime(r.endMs));
    put("user", s[kUser]);
    put("host", s[kHost]);
    put("program", s[kProgram]);
    put("op", s[kOperation]);
    textIfAny("machine", s[kMachine]);
    textIfAny("link", s[kLink]);
    textIfAny("address", s[kAddress]);
    numberIfAny("port", r.port);
    numberIfAny("id", r.deviceId);
    put("remote", s[kRemote]);
    put("local", s[kLocal]);
    numberIfAny("bytes", r.bytes);
    textIfAny("sha256", s[kSha256]);
    put("code", r.resultCode);
    put("result", s[kResult]);
    put("ok", r.ok);
    numberIfAny("exit", r.exitStatus);
    put("retriesSpent", r.retriesSpent);
    if (r.counters) {
        const LinkCounters& c = *r.counters;
        put("attempts", c.attempts);
        put("retries", c.retries);
        put("timeouts", c.timeouts);
        put("lrcErrors", c.lrcErrors);
        put("echoMismatches", c.echoMismatches);
        put("medianRttMs", Finite(c.medianRttMs));
        put("worstRttMs", Finite(c.worstRttMs));
    }
    numberIfAny("lineReached", r.lineReached);
    numberIfAny("restartLine", r.restartLine);
    return TerminalSafe(object.dump());
}

}  // namespace

std::string FormatRecord(const Record& record) {
    const auto fields = StringsOf(record);
    Strings text;
    std::array<std::size_t, kStringFieldCount> escaped{};
    std::size_t longest = 0;
    std::size_t stringBytes = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text[i] = detail::TextOf(fields[i]);
        escaped[i] = EscapedSize(text[i]);
        longest = std::max(longest, escaped[i]);
        stringBytes += escaped[i];
    }
    std::string line = Build(record, text);
    if (line.size() < kMaxRecordBytes) return line;

    // Every field gets at most `cap` bytes, the largest cap that fits the line; short fields
    // stay whole and only the long ones are cut.
    const std::size_t budget = kMaxRecordBytes - 1 - (line.size() - stringBytes);
    const auto cost = [&](std::size_t cap) {
        std::size_t total = 0;
        for (const std::size_t e : escaped) total += std::min(e, cap);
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
        if (escaped[i] > low)
            text[i] = std::string(Prefix(text[i], low - kCutMark.size())) + std::string(kCutMark);
    }
    return Build(record, text);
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
