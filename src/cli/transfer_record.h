// One transfer log record per operation that moves or changes NC files: what, where, how
// many bytes, their SHA-256, the outcome and what the link went through meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/connection.h"
#include "cli/options.h"
#include "dnc/dnc_run.h"
#include "protocol/link_stats.h"
#include "translog/link_counters.h"

namespace ncferry::cli {

using translog::RecordStart;

struct RecordOutcome {
    RecordOutcome(std::string op, std::string remotePath, std::string localPath,
                  std::optional<std::uint64_t> byteCount, std::string hash, int status)
        : operation(std::move(op)),
          remote(std::move(remotePath)),
          local(std::move(localPath)),
          bytes(byteCount),
          sha256(std::move(hash)),
          exit(status) {}

    std::string operation;  // get put rm mkdir rmdir dnc dnc-restart
    std::string remote;     // UTF-8
    std::string local;
    std::optional<std::uint64_t> bytes;
    std::string sha256;
    int exit = 0;
    std::optional<protocol::ResultCode> code;
    std::string text;  // what went wrong, when something did
    std::optional<std::int64_t> lineReached;
    std::optional<std::int64_t> restartLine;
    // Set where it is not the exit status's (an alarm is no exit).
    std::optional<bool> ok;
};

class TransferRecorder {
  public:
    TransferRecorder(const Options& options, Connection& connection);
    RecordStart Begin() const;
    // Appends the record; a log that cannot be written is said once and changes no status.
    void Write(const RecordStart& start, const RecordOutcome& outcome);
    // A DNC run's record.
    void Write(const RecordStart& start, const dnc::DncRecord& record);

  private:
    const Options& options_;
    Connection& connection_;
    std::string path_;
    bool complained_ = false;
};

}  // namespace ncferry::cli
