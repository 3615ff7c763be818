// Writing the transfer log: the JSON line of a record and its append.
#include "translog/identity.h"
#include "translog/log_path.h"
#include "translog/transfer_log.h"
#include "translog/utc_time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "json/json.h"
#include "translog/log_append.h"

namespace ncferry::translog {
namespace {

// Keys in the order the header documents.
using json::Json;

// Indexes the string fields of a record in the arrays that are measured, cut and written.
// StringsOf fills its array by position, so a new field goes in at the same place in both; two
// swapped entries would still compile and put one value under another's key.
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

// Views into `r`, not copies, so `r` has to outlive the result.
std::array<std::string_view, kStringFieldCount> StringsOf(const Record& r) {
    return {r.user,    r.host,       r.program,   r.operation, r.machine,   r.link,
            r.address, r.remotePath, r.localPath, r.sha256,    r.resultText};
}

// Bytes `text` takes inside a string of the line.
std::size_t EscapedSize(std::string_view text) {
    // The loop advances by the length of each sequence, so it counts on valid UTF-8: a length of 0
    // would keep it in place forever. FormatRecord passes each field through json::TextOf first.
    std::size_t size = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = json::Utf8Sequence(text, i, cp);
        size += json::EscapedSize(cp);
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
        const std::size_t n = json::Utf8Sequence(text, i, cp);
        // Tested before the character is counted, so one that needs 6 bytes escaped with 5 left is
        // dropped whole.
        if (size + json::EscapedSize(cp) > limit) break;
        size += json::EscapedSize(cp);
        i += n;
    }
    return text.substr(0, i);
}

double Finite(double value) {
    return std::isfinite(value) ? value : 0;
}  // JSON has no NaN

// Takes the strings apart from the record so that FormatRecord can build again with cut ones; the
// string fields of `r` itself are not read here.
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
    // Tests whether the optional holds a value, not the value itself, so a restartLine of 0 is
    // still written.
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
    return json::Dump(std::move(object));
}

}  // namespace

std::string FormatRecord(const Record& record) {
    const auto fields = StringsOf(record);
    Strings text;
    std::array<std::size_t, kStringFieldCount> escaped{};
    std::size_t longest = 0;
    std::size_t stringBytes = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Converted before it is measured, as the text can grow: a lone byte 0xE9 becomes a
        // two-byte character.
        text[i] = json::TextOf(fields[i]);
        escaped[i] = EscapedSize(text[i]);
        longest = std::max(longest, escaped[i]);
        stringBytes += escaped[i];
    }
    std::string line = Build(record, text);
    // Strictly less, which leaves one byte for the newline.
    if (line.size() < kMaxRecordBytes) return line;

    // Every field gets at most `cap` bytes, the largest cap that fits the line; short fields
    // stay whole and only the long ones are cut.
    const std::size_t budget = kMaxRecordBytes - 1 - (line.size() - stringBytes);
    // Never falls as `cap` rises, which the binary search relies on. Fields of 10, 300 and 500
    // bytes with a budget of 510 get a cap of 250: 10 + 250 + 250.
    const auto cost = [&](std::size_t cap) {
        std::size_t total = 0;
        for (const std::size_t e : escaped) total += std::min(e, cap);
        return total;
    };
    // Starting at the mark's size keeps `low - kCutMark.size()` below from wrapping around.
    std::size_t low = kCutMark.size();
    std::size_t high = longest;
    while (low < high) {
        // Rounded up: with low 10 and high 11, rounding down would give 10 again and `low = mid`
        // would never end the loop.
        const std::size_t mid = low + (high - low + 1) / 2;
        if (cost(mid) <= budget) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A field exactly at the cap stays whole. A longer one gives up the mark's 8 bytes, so a
        // cap of 250 keeps at most 242 bytes of its text.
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
    // Part of the line itself, so AppendLine puts record and newline out in one write.
    line += '\n';
    if (line.size() > kMaxRecordBytes) {
        error = path + ": record longer than " + std::to_string(kMaxRecordBytes) + " bytes";
        return false;
    }
    return AppendLine(path, std::move(line), error);
}

}  // namespace ncferry::translog
