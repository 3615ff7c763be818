// What the tool tells its user: complaints and notes on stderr, and with --json the outcome as
// one JSON document on stdout, errors included. One Reporter serves a run; main makes it and
// every part of the tool reaches it through Report().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    // The command printed its own JSON document: no error object is added at the end.
    void MarkJsonPrinted() { jsonPrinted_ = true; }
    bool JsonPrinted() const { return jsonPrinted_; }
    const std::vector<Failure>& Failures() const { return failures_; }
    // With --json and nothing printed yet: the error object for `status` on stdout.
    void FinishJson(int status);

  private:
    ReportSettings settings_;
    Reporter* previous_;
    bool jsonPrinted_ = false;
    std::vector<Failure> failures_;
};

// The reporter of this run (a quiet default before main makes one).
Reporter& Report();

// Shorthands for Report().Complain / Note.
void Complain(const std::string& text);
void Note(const std::string& text);

// A JSON string for text in UTF-8 (`ncText` false) or in the NC's code page (true); bytes that
// are not text come out as their Latin-1 code points, so the document stays valid.
std::string JsonString(const std::string& text, bool ncText = false);

}  // namespace ncferry::cli
