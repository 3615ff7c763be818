/*
 * Writes messages to stderr and remembers each complaint, so that a JSON document can later
 * explain a failed run. Complain adds to failures_ and carried_ together, which keeps the two the
 * same length and index. RowFailure marks failures that a row of a document has taken over, and
 * LooseErrorJson gives what is left to PrintOutcomeJson. PrintJson notes that a document went out,
 * and FinishJson then stays silent, so the error object is only a last resort. Report() finds the
 * newest living Reporter through current.
 */
#include "cli/report.h"

#include <algorithm>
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

// The error object of `failures` (at least one): the last, with every message when several.
json::Json ErrorJson(const std::vector<const Failure*>& failures) {
    // The last failure supplies the path and code; "messages" then lists all of them in the order
    // they were reported.
    json::Json error = FailureJson(*failures.back(), true);
    if (failures.size() > 1) {
        json::Json& messages = error["messages"] = json::Json::array();
        for (const Failure* f : failures) messages.push_back(f->message);
    }
    return error;
}

}  // namespace

// Reporters nest: each remembers the one before it and puts it back when destroyed, so they must
// be destroyed in the reverse order of their making.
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
    carried_.push_back(false);
}

std::optional<Failure> Reporter::RowFailure(std::size_t first) {
    if (first >= failures_.size()) return std::nullopt;
    // Everything from first on is marked, though only the last is returned: several complaints
    // about one file still belong to its one row.
    std::fill(carried_.begin() + static_cast<std::ptrdiff_t>(first), carried_.end(), true);
    return failures_.back();
}

std::optional<json::Json> Reporter::LooseErrorJson() const {
    std::vector<const Failure*> loose;
    for (std::size_t i = 0; i < failures_.size(); ++i) {
        if (!carried_[i]) loose.push_back(&failures_[i]);
    }
    if (loose.empty()) return std::nullopt;
    return ErrorJson(loose);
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
        const Failure none;
        std::vector<const Failure*> all;
        for (const Failure& f : failures_) all.push_back(&f);
        // A failed run without a complaint still gets an error object, here with an empty message.
        // The pointers stay valid because nothing is added to failures_ meanwhile.
        if (all.empty()) all.push_back(&none);
        doc["error"] = ErrorJson(all);
    }
    doc["exit"] = status;
    PrintJson(std::move(doc));
}

void PrintOutcomeJson(const char* key, json::Json value, int status) {
    json::Json doc;
    doc[key] = std::move(value);
    if (status != 0) {
        if (auto error = Report().LooseErrorJson()) doc["error"] = std::move(*error);
    }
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
