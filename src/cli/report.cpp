/*
 * Prints the tool's messages to stderr and keeps the complaints, so that a failed run can end in
 * one JSON object built from them. Reporters form a stack through a file-wide pointer:
 * constructing one puts it on top and destroying it brings back the one before, so they must end
 * in reverse order. The free functions go to whichever is on top.
 */
#include "cli/report.h"

#include <cstdio>

#include "cli/messages.h"
#include "cli/terminal.h"
#include "fileservice/gbk.h"

namespace ncferry::cli {

namespace {

Reporter* current = nullptr;

void WriteErr(const std::string& line) {
    WriteAllOrGiveUp(kStderrFd, line);  // nowhere left to say it when this fails
}

// The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes, while a stray 0x80
// matches no case, gives 0 and fails. A sequence cut off by the end of the string fails too.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

Reporter::Reporter(ReportSettings settings) : settings_(settings), previous_(current) {
    current = this;
}

Reporter::~Reporter() { current = previous_; }

Reporter& Report() {
    if (current) return *current;
    // Made on first use, it would put itself on top: taken off again at once.
    static Reporter fallback;
    current = nullptr;
    return fallback;
}

void Reporter::Complain(const std::string& text, const std::string& path,
                        std::optional<protocol::ResultCode> code) {
    WriteErr("ncferry: " + text + "\n");
    failures_.push_back({text, path, code});
}

void Reporter::Note(const std::string& text) {
    if (!settings_.quiet) WriteErr("ncferry: " + text + "\n");
}

void Reporter::Verbose(const std::string& text) {
    if (settings_.verbose) WriteErr("ncferry: " + text + "\n");
}

void Reporter::FinishJson(int status) {
    if (!settings_.json || jsonPrinted_) return;
    jsonPrinted_ = true;
    std::string out;
    if (status == 0) {
        out = "{\"exit\": 0}\n";
    } else {
        // The last complaint is the one described; a nonzero status without a complaint gives an
        // empty message.
        const Failure last = failures_.empty() ? Failure{} : failures_.back();
        out = "{\"error\": {\"message\": " + JsonString(last.message);
        if (!last.path.empty()) out += ", \"path\": " + JsonString(last.path);
        if (last.code) {
            out += ", \"code\": " + std::to_string(*last.code) +
                   ", \"status\": " + JsonString(protocol::ResultText(*last.code)) +
                   ", \"cause\": " + JsonString(EnglishCause(*last.code));
        }
        if (failures_.size() > 1) {
            out += ", \"messages\": [";
            for (std::size_t i = 0; i < failures_.size(); ++i) {
                out += (i ? ", " : "") + JsonString(failures_[i].message);
            }
            out += "]";
        }
        out += "}, \"exit\": " + std::to_string(status) + "}\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void Complain(const std::string& text) { Report().Complain(text); }

void Note(const std::string& text) { Report().Note(text); }

std::string JsonString(const std::string& text, bool ncText) {
    std::optional<std::string> utf8;
    if (ncText) {
        utf8 = fileservice::GbkToUtf8(text);
    } else if (ValidUtf8(text)) {
        utf8 = text;
    }
    std::string out = "\"";
    char escape[8];
    for (const char ch : utf8.value_or(text)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F || (!utf8 && c >= 0x80)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace ncferry::cli
