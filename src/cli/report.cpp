#include "cli/report.h"

#include <cstdio>
#include <utility>

#include "cli/messages.h"
#include "cli/terminal.h"

namespace ncferry::cli {

namespace {

Reporter* current = nullptr;

void WriteErr(const std::string& line) {
    WriteAllOrGiveUp(kStderrFd, line);  // nowhere left to say it when this fails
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

void Reporter::PrintJson(json::Json doc, json::Layout layout) {
    if (!settings_.json) return;
    const std::string out = json::Dump(std::move(doc), layout) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    jsonPrinted_ = true;
}

void Reporter::FinishJson(int status) {
    if (!settings_.json || jsonPrinted_) return;
    json::Json doc;
    if (status != 0) {
        json::Json error = FailureJson(failures_.empty() ? Failure{} : failures_.back(), true);
        if (failures_.size() > 1) {
            json::Json& messages = error["messages"] = json::Json::array();
            for (const Failure& f : failures_) messages.push_back(f.message);
        }
        doc["error"] = std::move(error);
    }
    doc["exit"] = status;
    PrintJson(std::move(doc));
}

void PrintOutcomeJson(const char* key, json::Json value, int status) {
    json::Json doc;
    doc[key] = std::move(value);
    doc["exit"] = status;
    Report().PrintJson(std::move(doc), json::Layout::Rows);
}

json::Json FailureJson(const Failure& failure, bool withPath) {
    json::Json out;
    out["message"] = failure.message;
    if (withPath && !failure.path.empty()) out["path"] = failure.path;
    if (failure.code) {
        out["code"] = static_cast<int>(*failure.code);
        out["status"] = protocol::ResultText(*failure.code);
        out["cause"] = EnglishCause(*failure.code);
    }
    return out;
}

void Complain(const std::string& text) { Report().Complain(text); }

void Note(const std::string& text) { Report().Note(text); }

}  // namespace ncferry::cli
