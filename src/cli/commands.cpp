#include "cli/commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/remote_browser.h"
#include "browser/remote_commands.h"
#include "cli/command_support.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/nc_names.h"
#include "cli/remote_match.h"
#include "cli/report.h"
#include "cli/transfer_record.h"
#include "devices/device_search.h"
#include "dnc/dnc_stream.h"
#include "fileservice/commands.h"

namespace ncferry::cli {

namespace {

bool ParseId(const std::string& text, std::uint8_t& out) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value > 255) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// rm, mkdir and rmdir: one remote name, checked as the window checks it, then one command.
struct NameCommand {
    const char* names;  // what the argument must name
    bool (*isProtected)(std::string_view name);
    std::string_view protectedText;
    const char* protectedEnglish;
    std::optional<std::string> (*build)(std::string_view remotePath, std::string_view name);
    bool makes;  // mkdir: the name is there afterwards; rm, rmdir: it is gone
};

// A command that was sent more than once may have been carried out the first time, its reply
// lost; the NC then refuses the repeat ("exists", "not found"). One listing of the parent
// tells whether the state asked for is there.
bool DoneDespiteRefusal(Connection& connection, const RemoteName& split, bool makes) {
    std::vector<browser::DirEntry> rows;
    if (ListRemote(connection, split.directory, rows) != protocol::result::kOk) return false;
    bool present = false;
    for (const auto& row : rows) present = present || row.FileText() == split.name;
    return present == makes;
}

bool IsNcRefusal(ResultCode code) { return code.ByNc(); }

// `refused`, when given, may explain an NC's refusal better than its text does: it returns the
// exit status after saying why, or 0 to leave the NC's text to say it.
int SendNameCommand(Connection& connection, const SignalWatch& signals, const NameCommand& c,
                    const RemoteName& split, const std::string& shown,
                    const std::function<int()>& refused = {}) {
    if (HasPattern(split.directory) || HasPattern(split.name)) {
        // Typed patterns are matched before this; a listed name with * or ? is not sent
        // either: an NC that took it for a pattern would delete what it matches.
        Complain(shown + ": holds * or ?, which the NC may take for a pattern; not sent");
        return kExitUsage;
    }
    const auto command = c.build(split.directory, split.name);
    if (!command) {
        Complain(shown + ": the command would pass the NC's 99 characters");
        return kExitUsage;
    }
    const ResultCode code = connection.Service().SendCommand(connection.DeviceId(), *command);
    const protocol::TransactionEngine& engine = connection.Service().Engine();
    // The last attempt may have gone unanswered after the NC refused the repeats: a refusal
    // anywhere after a first attempt without an answer is reason enough to look.
    if (code != protocol::result::kOk && engine.LastRefusals() > 0 && engine.LastAttempts() > 1 &&
        !IsNcRefusal(engine.FirstAttemptCode()) && !signals.Requested() &&
        DoneDespiteRefusal(connection, split, c.makes)) {
        return kExitOk;
    }
    if (code.ByNc() && refused && !signals.Requested()) {
        if (const int status = refused(); status != kExitOk) return status;
    }
    return CommandOutcome(shown, code, signals);
}

int RunNameCommand(Connection& connection, const Options& options, const SignalWatch& signals,
                   const NameCommand& c) {
    const std::string& shown = options.args[0];
    const auto nc = ToNc(shown);
    if (!nc) return kExitUsage;
    const RemoteName split = SplitRemote(*nc);
    if (split.name.empty()) {
        Complain(shown + ": names no " + c.names);
        return kExitUsage;
    }
    // Refused before anything is sent, as in the window.
    if (c.isProtected && c.isProtected(split.name)) {
        Complain(std::string(c.protectedText) + " " + c.protectedEnglish);
        return kExitUsage;
    }
    if (c.makes) {
        if (const auto problem = NcNameProblem(split.name, true)) {
            Complain(shown + ": the NC cannot hold this name: " + *problem);
            return kExitUsage;
        }
    }
    return SendNameCommand(connection, signals, c, split, shown);
}

constexpr NameCommand kMakeDir{"directory", nullptr, {}, "", browser::CreateDirCommand, true};
constexpr NameCommand kRemoveFile{"file", browser::IsProtectedFile, browser::kProtectedFileText,
                                  kProtectedFileEnglish, browser::DeleteFileCommand, false};
constexpr NameCommand kRemoveDir{"directory", browser::IsProtectedDirectory,
                                 browser::kProtectedDirText, "", browser::DeleteDirCommand, false};

// The transfer log's record of a command that changes the NC's files.
class CommandRecord {
  public:
    CommandRecord(const Options& options, Connection& connection, const char* operation)
        : recorder_(options, connection),
          start_(recorder_.Begin()),
          operation_(operation),
          failuresBefore_(Report().Failures().size()),
          remote_(options.args.empty() ? std::string() : options.args[0]) {}
    int Done(int status) {
        RecordOutcome record{operation_, remote_, {}, std::nullopt, {}, status};
        if (status != kExitOk && Report().Failures().size() > failuresBefore_) {
            record.code = Report().Failures().back().code;
            record.text = Report().Failures().back().message;
        }
        recorder_.Write(start_, record);
        return status;
    }

  private:
    TransferRecorder recorder_;
    RecordStart start_;
    const char* operation_;
    std::size_t failuresBefore_;
    std::string remote_;
};

void PrintDone(const Options& options, const char* key, const std::string& path) {
    if (options.json) PrintOutcomeJson(key, path, 0);
}

}  // namespace

// mkdir itself, recorded by RunMakeDir.
int MakeDir(Connection& connection, const Options& options, SignalWatch& signals);

int CreateRemoteDir(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                    const std::string& shown) {
    return SendNameCommand(connection, signals, kMakeDir, split, shown);
}

namespace {

// One row of ls; `path` (the NC's form) is shown in place of the name for rows that are not
// all of one directory's listing.
struct ListedRow {
    const browser::DirEntry* row;
    std::string path;
};

void PrintRows(const Options& options, const std::vector<ListedRow>& rows, bool withPaths) {
    if (options.json) {
        json::Json doc = json::Json::array();
        for (const auto& [row, path] : rows) {
            json::Json& o = doc.emplace_back();
            o["name"] = FromNc(row->FileText());
            if (withPaths) o["path"] = FromNc(path);
            o["type"] = row->IsDirectory() ? "d" : "-";
            o["size"] = row->size;
            o["attribute"] = row->attribute;
        }
        Report().PrintJson(std::move(doc), json::Layout::Rows);
        return;
    }
    for (const auto& [row, path] : rows) {
        char head[32];
        std::snprintf(head, sizeof head, "%c %10u ", row->IsDirectory() ? 'd' : '-', row->size);
        Print(head + FromNc(withPaths ? path : row->FileText()) + "\n");
    }
}

}  // namespace

int DeleteRemoteFile(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                     const std::string& shown) {
    // The NC's refusal to delete a directory as a file blames the name; its parent's listing
    // tells what it is.
    const auto directory = [&] {
        std::vector<browser::DirEntry> rows;
        if (ListRemote(connection, split.directory, rows) != protocol::result::kOk) return 0;
        for (const auto& row : rows) {
            if (row.FileText() == split.name && row.IsDirectory()) {
                Report().Complain(shown + ": a directory (rm -r deletes it with all it holds; "
                                          "rmdir an empty one)",
                                  shown);
                return kExitUsage;
            }
        }
        return 0;
    };
    return SendNameCommand(connection, signals, kRemoveFile, split, shown, directory);
}

int DeleteRemoteDir(Connection& connection, const SignalWatch& signals, const RemoteName& split,
                    const std::string& shown) {
    return SendNameCommand(connection, signals, kRemoveDir, split, shown);
}

int RunList(Connection& connection, const Options& options, SignalWatch& signals) {
    const std::string typed = options.args.empty() ? std::string("/") : options.args[0];
    const auto nc = ToNc(typed);
    if (!nc) return kExitUsage;
    const auto parts = RemoteComponents(*nc);
    const bool pattern = std::any_of(parts.begin(), parts.end(),
                                     [](const std::string& p) { return HasPattern(p); });
    RemoteDirs dirs(connection);
    if (pattern) {
        // Matched against the listings, never sent: the NC takes * for a name.
        const Expansion found = ExpandRemote(dirs, signals, parts);
        std::vector<ListedRow> rows;
        for (const auto& m : found.matches) rows.push_back({&m.row, m.NcPath()});
        if (rows.empty() && found.status == kExitOk) {
            Report().Complain(typed + ": matches nothing on the NC", typed);
            return kExitNcFailed;
        }
        // What did match is shown even when a listing on the way failed.
        if (!rows.empty() || !options.json) PrintRows(options, rows, true);
        return found.status;
    }
    std::string ncDir = "\\";
    for (const auto& part : parts) ncDir += part + "\\";
    std::vector<browser::DirEntry> listing;
    const ResultCode code = ListRemote(connection, ncDir, listing);
    if (code == protocol::result::kOk) {
        std::vector<ListedRow> rows;
        for (const auto& row : listing) rows.push_back({&row, {}});
        PrintRows(options, rows, false);
        return kExitOk;
    }
    if (code.ByNc() && !signals.Requested() && !parts.empty() && !EndsInSeparator(*nc)) {
        // Not a directory the NC lists: a file shows its own row, found in its parent's
        // listing; a name that is not there keeps the NC's refusal.
        const RemoteName split = SplitRemote(*nc);
        ResultCode parentCode = 0;
        const browser::DirEntry* row = dirs.Find(split.directory, split.name, parentCode);
        if (row && !row->IsDirectory()) {
            PrintRows(options, {{row, split.directory + split.name}}, true);
            return kExitOk;
        }
        if (!row && parentCode == protocol::result::kOk) {
            Report().Complain(typed + ": no such file or directory on the NC", typed);
            return kExitNcFailed;
        }
    }
    if (code == protocol::result::kRequestTooLong && !code.ByNc()) {
        Complain(typed + ": longer than the NC's 255 characters");
        return kExitUsage;
    }
    return CommandOutcome(typed, code, signals);
}

int RunMakeDir(Connection& connection, const Options& options, SignalWatch& signals) {
    CommandRecord record(options, connection, "mkdir");
    if (TypedPattern(options.args[0])) {
        // Sent, they would be a name to the NC, which refuses it.
        Complain(options.args[0] + ": the NC cannot hold this name: a wildcard (* or ?)");
        return record.Done(kExitUsage);
    }
    return record.Done(MakeDir(connection, options, signals));
}

int MakeDir(Connection& connection, const Options& options, SignalWatch& signals) {
    if (!options.parents) {
        const int status = RunNameCommand(connection, options, signals, kMakeDir);
        if (status == kExitOk) PrintDone(options, "created", options.args[0]);
        return status;
    }
    // -p: each missing level in turn; one that is there already is no error.
    const std::string& shown = options.args[0];
    const auto nc = ToNc(shown);
    if (!nc) return kExitUsage;
    const auto parts = RemoteComponents(*nc);
    for (const auto& part : parts) {
        if (const auto problem = NcNameProblem(part, true)) {
            Complain(shown + ": the NC cannot hold the name " + FromNc(part) + ": " + *problem);
            return kExitUsage;
        }
    }
    std::string dir = "\\";
    for (const auto& part : parts) {
        std::vector<browser::DirEntry> rows;
        const ResultCode code = ListRemote(connection, dir, rows);
        if (code != protocol::result::kOk) return CommandOutcome(FromNc(dir), code, signals);
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
            return row.FileText() == part;
        });
        if (found != rows.end() && !found->IsDirectory()) {
            Complain(FromNc(dir + part) + ": a file of that name is in the way");
            return kExitNcFailed;
        }
        if (found == rows.end()) {
            if (const int status =
                    CreateRemoteDir(connection, signals, {dir, part}, FromNc(dir + part));
                status != kExitOk) {
                return status;
            }
        }
        dir += part + "\\";
    }
    PrintDone(options, "created", shown);
    return kExitOk;
}

int RunRemoveDir(Connection& connection, const Options& options, SignalWatch& signals) {
    CommandRecord record(options, connection, "rmdir");
    const std::string& typed = options.args[0];
    if (TypedPattern(typed)) {
        // Sent, they would be a name to the NC, which refuses it.
        Complain(typed + ": rmdir takes no wildcard (* or ?); rm -r deletes what a pattern "
                         "matches");
        return record.Done(kExitUsage);
    }
    const int status = RunNameCommand(connection, options, signals, kRemoveDir);
    if (status == kExitOk) PrintDone(options, "removed", options.args[0]);
    return record.Done(status);
}

int RunSearch(Connection& connection, const Options& options, SignalWatch& signals) {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    if (!ParseId(options.args[0], first) || !ParseId(options.args[1], last)) {
        Complain("search: FIRST and LAST are device IDs from 0 to 255");
        return kExitUsage;
    }
    std::vector<int> found;
    devices::SearchHooks hooks;
    hooks.setTarget = [&](std::uint8_t id, const std::string&) { connection.TargetDevice(id); };
    hooks.stopRequested = [&signals] { return signals.Requested(); };
    hooks.found = [&](std::uint8_t id) {
        if (options.json) {
            found.push_back(id);
        } else {
            // Each find shows at once, as in the window's list.
            Print(std::to_string(id) + "\n");
            std::fflush(stdout);
        }
    };
    devices::SearchDevices(connection.Service(), connection.Table(), connection.DeviceId(),
                           connection.Mode(), first, last, hooks);
    if (signals.Requested()) {
        Complain("search: stopped");
        return signals.ExitStatus();
    }
    if (options.json) Report().PrintJson(found);
    return kExitOk;
}

int RunState(Connection& connection, const Options& options, SignalWatch& signals) {
    dnc::NCStateRecord state;
    std::size_t received = 0;
    const ResultCode code =
        dnc::QueryNCState(connection.Service(), connection.DeviceId(), state, &received);
    if (code != protocol::result::kOk) return CommandOutcome("state", code, signals);
    if (options.json) {
        std::string hex;
        char pair[3];
        for (std::size_t i = 0; i < received; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", state.bytes[i]);
            hex += pair;
        }
        json::Json doc;
        doc["bytes"] = hex;
        doc["abnormalCode"] = state.AbnormalCode();
        doc["nextBlockReady"] = state.NextBlockReady();
        Report().PrintJson(std::move(doc), json::Layout::Compact);
        return kExitOk;
    }
    char line[96];
    for (std::size_t row = 0; row < received; row += 16) {
        int n = std::snprintf(line, sizeof line, "%04zx ", row);
        for (std::size_t i = row; i < std::min(row + 16, received); ++i)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %02x",
                               state.bytes[i]);
        Print(std::string(line, static_cast<std::size_t>(n)) + "\n");
    }
    // Fields the NC did not send this time keep their zero start.
    Print("AbnormalCode: " + std::to_string(state.AbnormalCode()) + "\n");
    Print("NextBlockReady: " + std::to_string(state.NextBlockReady()) + "\n");
    return kExitOk;
}

}  // namespace ncferry::cli
