// What the tool tells its user: complaints and notes on stderr, and with --json the outcome as
// one JSON document on stdout, errors included. One Reporter serves a run; main makes it and
// every part of the tool reaches it through Report().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "protocol/result_code.h"

namespace ncferry::cli {

struct ReportSettings {
    bool json = false;
    bool quiet = false;    // no progress, no notes
    bool verbose = false;  // the link's own log and its counts
};

// The failure a JSON error object describes.
struct Failure {
    std::string message;
    std::string path;  // the remote or local path it concerns, in UTF-8; may be empty
    std::optional<protocol::ResultCode> code;  // the NC's or the link's result code
};

class Reporter {
  public:
    explicit Reporter(ReportSettings settings = {});
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    const ReportSettings& Settings() const { return settings_; }

    // "ncferry: TEXT" on stderr, always; remembered for the JSON error object.
    void Complain(const std::string& text, const std::string& path = {},
                  std::optional<protocol::ResultCode> code = std::nullopt);
    // A remark that does not change the outcome (a warning, a stop under way); -q drops it.
    void Note(const std::string& text);
    // Only with -v.
    void Verbose(const std::string& text);

    // With --json, the command's own document on stdout: every document the tool prints goes
    // out here, and no error object is added at the end.
    void PrintJson(json::Json doc, json::Layout layout = json::Layout::Spaced);
    // The command printed its own output in place of a document: no error object either.
    void MarkJsonPrinted() { jsonPrinted_ = true; }
    bool JsonPrinted() const { return jsonPrinted_; }
    const std::vector<Failure>& Failures() const { return failures_; }
    // The last of the failures from index `first` on, which one row of a document (a file of
    // get, put or rm) now carries; nothing when there were none.
    std::optional<Failure> RowFailure(std::size_t first);
    // The error object of the failures no row carries, in the form FinishJson gives; nothing
    // when every failure has its row.
    std::optional<json::Json> LooseErrorJson() const;
    // With --json and nothing printed yet: the error object for `status` on stdout.
    void FinishJson(int status);

  private:
    ReportSettings settings_;
    Reporter* previous_;
    bool jsonPrinted_ = false;
    std::vector<Failure> failures_;
    std::vector<bool> carried_;  // by a row, for each of failures_
};

// The reporter of this run (a quiet default before main makes one).
Reporter& Report();

// Shorthands for Report().Complain / Note.
void Complain(const std::string& text);
void Note(const std::string& text);

// With --json, {KEY: VALUE, "exit": STATUS}, an array VALUE a row to a line: the documents of
// get, put, rm and their trial runs, of mkdir and of rmdir. A run that failed where no row
// says so (a listing, a name refused, a file skipped) has "error" before "exit".
void PrintOutcomeJson(const char* key, json::Json value, int status);

// A failure as the documents give it: "message", "path" (with `withPath`, when it has one),
// and "code", "status" and "cause" when it has a result code.
json::Json FailureJson(const Failure& failure, bool withPath = false);

}  // namespace ncferry::cli
