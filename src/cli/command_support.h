// What the tool's commands share: the NC's code page, remote names, listings, the stop as a
// transfer sees it, progress, and outcomes as exit statuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/dir_entry.h"
#include "cli/connection.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "cli/remote_path.h"
#include "fileservice/transfer.h"

namespace ncferry::cli {

using fileservice::ResultCode;

void Print(const std::string& text);

// The NC holds its names in code page 936; the terminal speaks UTF-8.
std::optional<std::string> ToNc(const std::string& text);
// A name that is not valid GBK is shown byte for byte rather than not at all.
std::string FromNc(const std::string& text);

// The remote file that `text` (UTF-8) names, checked against the 99-character bound.
std::optional<std::string> RemoteFile(const std::string& text);
// The same for a directory and a name in the NC's code page.
std::optional<std::string> RemoteFileIn(const std::string& ncDirectory, const std::string& ncName);

// Lists the directory `ncDir` (the NC's form, "\" or "\A\B\").
ResultCode ListRemote(Connection& connection, std::string_view ncDir,
                      std::vector<browser::DirEntry>& rows);

// One NC failure, reported with its path and English cause; its exit status.
int NcFailed(const std::string& path, ResultCode code);

// Retries a stopped operation still gives the NC for its abort block: the window's normal
// counts after a stop (5 serial, 10 UDP), fewer when --retries asks for fewer.
std::int32_t StopRetries(const Connection& connection, const Options& options);

// The stop as a transfer sees it: once seen, the abort block gets the stop's retries back
// (the signal took them all from the exchange it cut short).
class TransferStop {
  public:
    TransferStop(Connection& connection, const Options& options, SignalWatch& signals)
        : connection_(connection), options_(options), signals_(signals) {}
    bool operator()();

  private:
    Connection& connection_;
    const Options& options_;
    SignalWatch& signals_;
    bool seen_ = false;
};

class Progress {
  public:
    Progress(const std::string& label, const Options& options);
    fileservice::TransferEvents Events(TransferStop& stop);
    void Finish() { bar_.Finish(); }

  private:
    ProgressBar bar_;
    std::uint64_t total_ = 0;
};

// A command of one exchange (or a listing): its code as an exit status, a stop included.
int CommandOutcome(const std::string& path, ResultCode code, const SignalWatch& signals);

// The outcome of a transfer of `path` as an exit status.
int TransferOutcome(const std::string& path, const fileservice::TransferResult& r,
                    int localStatus, const SignalWatch& signals);

// Sends mkdir for `split`; a repeat the NC refuses after a lost reply counts as done when the
// directory is there.
int CreateRemoteDir(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                    const std::string& shown);

// Sends the delete of a file (rm) or of an empty directory (rmdir) for `split`, counted done
// when a repeat the NC refused after a lost reply finds it gone; a file that turns out to be a
// directory is said so.
int DeleteRemoteFile(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                     const std::string& shown);
int DeleteRemoteDir(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                    const std::string& shown);

}  // namespace ncferry::cli
