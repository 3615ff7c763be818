/*
 * Holds the checks, conversions and outcome rules that the commands build on. A typed name goes
 * from UTF-8 to code page 936 before it is split and checked, and NC names go back to UTF-8 for
 * messages. While a transfer runs, the callbacks from Progress move the bar and ask one
 * TransferStop whether to break off. Afterwards the result and the signal state together become
 * one complaint, if one is due, and one exit status.
 */
#include "cli/command_support.h"

#include <algorithm>
#include <cstdio>

#include "browser/remote_browser.h"
#include "browser/remote_commands.h"
#include "cli/exit_status.h"
#include "cli/local_files.h"
#include "cli/messages.h"
#include "cli/nc_names.h"
#include "cli/report.h"
#include "cli/terminal.h"
#include "fileservice/gbk.h"

namespace ncferry::cli {

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Complains itself on failure, so a caller that gets nothing only has to return.
std::optional<std::string> ToNc(const std::string& text) {
    auto gbk = fileservice::Utf8ToGbk(text);
    if (!gbk) Complain(text + ": not a text the NC's code page (GBK) can hold");
    return gbk;
}

std::string FromNc(const std::string& text) {
    return fileservice::GbkToUtf8(text).value_or(text);
}

std::optional<std::string> RemoteFileIn(const std::string& ncDirectory,
                                        const std::string& ncName) {
    if (HasPattern(ncDirectory) || HasPattern(ncName)) {
        // Typed patterns are matched before this; a listed name with * or ? is not sent.
        Complain(FromNc(ncDirectory + ncName) + ": holds * or ?, which the NC may take for a "
                                                "pattern; not sent");
        return std::nullopt;
    }
    auto full = browser::RemoteFileName(ncDirectory, ncName);
    if (!full) Complain(FromNc(ncDirectory + ncName) + ": longer than the NC's 99 characters");
    return full;
}

std::optional<std::string> RemoteFile(const std::string& text) {
    // In UTF-8 each byte of a multi-byte character is 0x80 or above, so a match here is a real *
    // or ?.
    if (text.find_first_of("*?") != std::string::npos) {
        // Sent, they would be a name to the NC, which refuses it.
        Complain(text + ": a wildcard (* or ?) names no one file");
        return std::nullopt;
    }
    const auto nc = ToNc(text);
    if (!nc) return std::nullopt;
    const RemoteName split = SplitRemote(*nc);
    if (split.name.empty()) {
        Complain(text + ": names no file");
        return std::nullopt;
    }
    return RemoteFileIn(split.directory, split.name);
}

ResultCode ListRemote(Connection& connection, std::string_view ncDir,
                      std::vector<browser::DirEntry>& rows) {
    browser::RemoteBrowser browser(connection.Service());
    // As it stands: it was joined from typed or listed names, and splitting it again could
    // take a listed name's last byte and the separator behind it for one character.
    if (!browser.State().SetPath(ncDir)) return protocol::result::kRequestTooLong;
    const ResultCode code = browser.ListDirectory(connection.DeviceId());
    // Copied out because the browser ends with this call; after a failure the caller's rows stay
    // untouched.
    if (code == protocol::result::kOk) rows = browser.Rows();
    return code;
}

int NcFailed(const std::string& path, ResultCode code) {
    Report().Complain(NcFailureText(path, code), path, code);
    return ExitForResult(code);
}

std::int32_t StopRetries(const Connection& connection, const Options& options) {
    const std::int32_t normal = connection.Mode() == protocol::LinkMode::Net
                                    ? protocol::kNormalNetRetries
                                    : protocol::kNormalComRetries;
    // On a serial link, whose normal count is 5, --retries 8 gives 5 and --retries 2 gives 2.
    return std::min(options.retries, normal);
}

bool TransferStop::operator()() {
    if (!signals_.Requested()) return false;
    // Asked again and again during a transfer, so the retry count is set and the note written on
    // the first sighting only, before the answer lets the abort go out.
    if (!seen_) {
        seen_ = true;
        connection_.Service().Engine().SetRetryCount(StopRetries(connection_, options_));
        Note("stopping: the abort block goes out (" + signals_.StopHint() + ")");
    }
    return true;
}

Progress::Progress(const std::string& label, const Options& options)
    : bar_(kStderrFd, label, !options.quiet) {}

// The callbacks hold this object and `stop` by reference; both must outlive the returned events.
fileservice::TransferEvents Progress::Events(TransferStop& stop) {
    fileservice::TransferEvents e;
    e.started = [this](std::int32_t, std::uint32_t total) {
        total_ = total;
        bar_.Start(total);
    };
    e.stopRequested = [&stop] { return stop(); };
    e.interrupted = [&stop] { return stop(); };
    e.blockDone = [this](std::int32_t blocks) {
        // Counts whole blocks, so a short last block would pass the total: 1.5 blocks of data
        // would show as 2 without the cap. Widening before the multiplication keeps large counts
        // from overflowing 32 bits.
        bar_.Update(std::min<std::uint64_t>(std::uint64_t(blocks) * fileservice::kBlockDataSize,
                                            total_));
    };
    return e;
}

int CommandOutcome(const std::string& path, ResultCode code, const SignalWatch& signals) {
    // Comes before the signal check: a command that succeeded reports success even when a signal
    // arrived meanwhile.
    if (code == protocol::result::kOk) return kExitOk;
    if (signals.Requested()) {
        Report().Complain("stopped: " + NcFailureText(path, code), path, code);
        return signals.ExitStatus();
    }
    return NcFailed(path, code);
}

int TransferOutcome(const std::string& path, const fileservice::TransferResult& r,
                    int localStatus, const SignalWatch& signals) {
    // A local error outranks a stop and the NC's code, and ends with the status the caller chose
    // for it.
    if (!r.localError.empty()) {
        Report().Complain(r.localError, path);
        return localStatus;
    }
    if (r.stopped) {
        if (r.code != protocol::result::kOk) {
            Report().Complain(
                "stopped: the NC did not take the abort block: " + NcFailureText(path, r.code),
                path, r.code);
        } else {
            Report().Complain(path + ": stopped: the transfer was broken off with the abort block",
                              path);
        }
        // A transfer can be marked stopped without a signal; it then counts as an NC failure.
        return signals.Requested() ? signals.ExitStatus() : kExitNcFailed;
    }
    // A stop that came while the NC was silent ends like one that cut the wait short.
    return CommandOutcome(path, r.code, signals);
}

}  // namespace ncferry::cli
