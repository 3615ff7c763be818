// rm: one file, as the window deletes it, or many: several names, patterns in any component
// matched against the listings, and with -r whole directories, what they hold first. More
// than one deletion is asked about before the first is sent.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/directory_state.h"
#include "browser/remote_commands.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/nc_names.h"
#include "cli/remote_match.h"
#include "cli/report.h"
#include "cli/terminal.h"
#include "cli/transfer_record.h"

namespace ncferry::cli {

namespace {

// One entry of the plan. parent and id link entries by number rather than by position, because a
// directory gets its id before its contents are listed but its entry is added after theirs. Files
// keep id -1.
struct Deletion {
    std::string ncDir;
    std::string name;
    bool directory = false;
    int parent = -1;  // the directory of the same rm -r it lies in, or -1
    int id = -1;      // a directory's own number, which what it holds names as its parent

    std::string Shown() const { return FromNc(ncDir + name) + (directory ? "\\" : ""); }
};

// Joins the two counts and drops a zero part, except that nothing at all reads "0 files". For
// example, 2 and 1 give "2 files and 1 directory", and 0 and 3 give "3 directories".
std::string Counted(std::size_t files, std::size_t dirs) {
    std::string text;
    if (files > 0 || dirs == 0) text = std::to_string(files) + (files == 1 ? " file" : " files");
    if (dirs > 0) {
        text += std::string(text.empty() ? "" : " and ") + std::to_string(dirs) +
                (dirs == 1 ? " directory" : " directories");
    }
    return text;
}

// What an rm command would delete, in the order it deletes: what a directory holds before the
// directory itself.
class RemovePlan {
  public:
    RemovePlan(Connection& connection, const Options& options, const SignalWatch& signals)
        : options_(options), signals_(signals), dirs_(connection) {}

    void AddSource(const std::string& typed);

    std::vector<Deletion> deletions;
    int status = kExitOk;
    std::set<int> kept;  // directories something in which stays

    // Something in directory `id` stays: it, and each directory around it, stays too.
    void Keep(int id) {
        // Climbs from the directory to its outermost parent, and ends early at a number already in
        // the set, since whatever put it there marked its parents too. With parents {-1, 0, 1},
        // Keep(2) marks 2, 1 and 0, and a later Keep(1) stops at once.
        for (; id >= 0 && kept.insert(id).second; id = dirParents_[static_cast<std::size_t>(id)]) {
        }
    }

  private:
    void Fail(int s) { status = WorstExit(status, s); }
    void AddFile(const std::string& ncDir, const std::string& name, int parent);
    void AddTree(const std::string& ncDir, const std::string& name, int parent);

    const Options& options_;
    const SignalWatch& signals_;
    RemoteDirs dirs_;
    std::set<std::string> seen_;  // a path named twice is deleted once
    // Indexed by a directory's id; the value is the id of the directory around it, or -1 for one
    // named directly or matched by a pattern. Keep relies on ids being handed out in the order
    // this grows.
    std::vector<int> dirParents_;
};

// Adds a single file to the plan. A protected file is complained about and left out, and
// Keep(parent) then makes the directories around it stay too, since a directory that still holds
// something is not to be sent for deletion.
void RemovePlan::AddFile(const std::string& ncDir, const std::string& name, int parent) {
    const std::string shown = FromNc(ncDir + name);
    if (browser::IsProtectedFile(name)) {
        Report().Complain(
            std::string(browser::kProtectedFileText) + " " + kProtectedFileEnglish + ": " + shown,
            shown);
        Fail(kExitUsage);
        return Keep(parent);
    }
    if (!seen_.insert(ncDir + name).second) return;
    deletions.push_back({ncDir, name, false, parent, -1});
}

// Walks a directory depth first. Its guards run before it is listed, and a refusal at one of them
// marks the parent as kept, so the run later skips the directories around it. The entry for the
// directory itself is added last, after all it holds.
void RemovePlan::AddTree(const std::string& ncDir, const std::string& name, int parent) {
    const std::string shown = FromNc(ncDir + name) + "\\";
    if (browser::IsProtectedDirectory(name)) {
        Report().Complain(shown + ": " + std::string(browser::kProtectedDirText) +
                              " (the NC's system directory: rm -r leaves it and all it holds)",
                          shown);
        Fail(kExitUsage);
        return Keep(parent);
    }
    // The trailing backslash makes this the form listings are asked for, and it also keeps
    // directory keys in seen_ apart from file keys, which have none.
    const std::string path = ncDir + name + "\\";
    if (path.size() > browser::kMaxDirText) {
        Report().Complain(shown + ": skipped: deeper than the NC's paths go", shown);
        Fail(kExitNcFailed);
        return Keep(parent);
    }
    if (!seen_.insert(path).second) return;
    ResultCode code = 0;
    const auto* listed = dirs_.Rows(path, code);
    if (!listed) {
        // What it holds is not known: it is not deleted.
        Fail(ListingOutcome(path, code, signals_));
        return Keep(parent);
    }
    // The number must exist before the rows are walked, because a protected or unreadable entry
    // below calls Keep(id), which looks its parent up in dirParents_.
    const int id = static_cast<int>(dirParents_.size());
    dirParents_.push_back(parent);
    // Walks a copy of the rows, since AddTree asks dirs_ for more listings during the loop and the
    // pointer is not to be relied on across them.
    for (const auto& row : std::vector<browser::DirEntry>(*listed)) {
        // Leaves without adding the directory, so the plan is incomplete from here. RunRemove
        // drops the whole plan when a stop was requested while listing.
        if (signals_.Requested()) return;
        if (row.IsDirectory()) {
            AddTree(path, row.FileText(), id);
        } else {
            AddFile(path, row.FileText(), id);
        }
    }
    deletions.push_back({ncDir, name, true, parent, id});
}

// Turns one typed argument into deletions. A plain name is split and, where its kind matters,
// looked up in its directory's listing; a name with a pattern is expanded against the listings.
// Problems go to the reporter and into status, and the next argument is still taken.
void RemovePlan::AddSource(const std::string& typed) {
    const auto nc = ToNc(typed);
    if (!nc) return Fail(kExitUsage);
    const auto parts = RemoteComponents(*nc);
    if (parts.empty()) {
        Complain(typed +
                 ": names the root, which is not deleted (rm -r '/*' deletes what it "
                 "holds)");
        return Fail(kExitUsage);
    }
    const bool patterned =
        std::any_of(parts.begin(), parts.end(), [](const auto& p) { return HasPattern(p); });
    if (!patterned) {
        const RemoteName split = SplitRemote(*nc);
        // One file: sent as it stands, as the window deletes it; what it is only -r and a
        // dry run need to know first.
        if (!options_.recursive && !options_.dryRun)
            return AddFile(split.directory, split.name, -1);
        ResultCode code = 0;
        const browser::DirEntry* row = dirs_.Find(split.directory, split.name, code);
        // The code has to be looked at before the row: a null row means "not there" only when the
        // listing itself succeeded.
        if (code != protocol::result::kOk)
            return Fail(ListingOutcome(split.directory, code, signals_));
        if (!row) {
            Report().Complain(typed + ": no such file or directory on the NC", typed);
            return Fail(kExitNcFailed);
        }
        if (!row->IsDirectory()) return AddFile(split.directory, split.name, -1);
        if (!options_.recursive) {
            Report().Complain(FromNc(split.directory + split.name) +
                                  ": a directory (rm -r deletes it with all it holds; rmdir an "
                                  "empty one)",
                              typed);
            return Fail(kExitUsage);
        }
        return AddTree(split.directory, split.name, -1);
    }
    // Matched against the listings, never sent: the NC takes * for a name.
    const Expansion found = ExpandRemote(dirs_, signals_, parts);
    // A listing that failed during the expansion counts towards the exit status, but the matches
    // that were found are still planned.
    Fail(found.status);
    std::vector<std::string> skipped;
    std::size_t taken = 0;
    for (const RemoteMatch& m : found.matches) {
        if (signals_.Requested()) return;
        if (m.row.IsDirectory() && !options_.recursive) {
            skipped.push_back(FromNc(m.NcPath()));
            continue;
        }
        // Counted before the protection checks, so a pattern that matched only a protected file is
        // not also reported as matching nothing.
        ++taken;
        if (m.row.IsDirectory()) {
            AddTree(m.ncDir, m.row.FileText(), -1);
        } else {
            AddFile(m.ncDir, m.row.FileText(), -1);
        }
    }
    // With a failed listing an empty result proves nothing, so "matches no file" is said only when
    // the expansion went through cleanly.
    if (taken == 0 && found.status == kExitOk) {
        if (skipped.empty()) {
            Report().Complain(typed + ": matches no file on the NC", typed);
            return Fail(kExitNcFailed);
        }
        Report().Complain(typed + ": matches only directories (rm -r deletes directories)", typed);
        return Fail(kExitUsage);
    }
    // The note names ten directories at most: 12 skipped ones show as ten names and "and 2 more".
    if (!skipped.empty()) {
        std::string list;
        for (std::size_t i = 0; i < skipped.size() && i < 10; ++i)
            list += (i ? ", " : "") + skipped[i];
        if (skipped.size() > 10) list += " and " + std::to_string(skipped.size() - 10) + " more";
        Note(typed + ": skipped " + std::to_string(skipped.size()) +
             (skipped.size() == 1 ? " directory: " : " directories: ") + list +
             " (rm -r deletes directories)");
    }
}

// Asks before more than one deletion; false after saying why nothing is deleted.
bool Confirmed(const Options& options, const std::vector<Deletion>& deletions,
               const std::string& counted, const SignalWatch& signals) {
    if (options.yes || deletions.size() <= 1) return true;
    // Without a terminal on stdin a script would hang or be answered by accident, so several
    // deletions there need --yes.
    if (!IsTerminal(kStdinFd)) {
        Complain("rm: " + counted + " to delete: confirm on a terminal, or give --yes");
        return false;
    }
    std::string list;
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < deletions.size() && i < kShown; ++i) {
        list += "  " + deletions[i].Shown() + "\n";
    }
    // Of 25 deletions, 20 are listed and the last line says "... and 5 more"; the question below
    // still gives the full count.
    if (deletions.size() > kShown) {
        list += "  ... and " + std::to_string(deletions.size() - kShown) + " more\n";
    }
    WriteAllOrGiveUp(kStderrFd, list);
    if (!ConfirmOnTerminal("Delete " + counted + " on the NC? [y/N] ",
                           [&signals] { return signals.Requested(); })) {
        Complain(signals.Requested() ? "rm: stopped: nothing deleted" : "rm: nothing deleted");
        return false;
    }
    return true;
}

}  // namespace

int RunRemove(Connection& connection, const Options& options, SignalWatch& signals) {
    // Chooses the form of the output: with many, a line for each removal, a summary and the
    // "files" document; otherwise a plain rm of one name stays silent when it succeeds. A single
    // argument with -r or a pattern counts as many even if it finds one file.
    const bool many = options.args.size() > 1 || options.recursive ||
                      std::any_of(options.args.begin(), options.args.end(), TypedPattern);
    RemovePlan plan(connection, options, signals);
    for (const auto& typed : options.args) {
        if (signals.Requested()) break;
        plan.AddSource(typed);
    }
    // Nothing has been sent up to here, so a stop during the listing leaves the NC as it was; a
    // half-built plan is never carried out.
    if (signals.Requested()) {
        Complain("rm: stopped while listing: nothing deleted");
        return signals.ExitStatus();
    }
    auto& deletions = plan.deletions;
    const std::size_t dirCount = static_cast<std::size_t>(std::count_if(
        deletions.begin(), deletions.end(), [](const auto& d) { return d.directory; }));
    const std::string counted = Counted(deletions.size() - dirCount, dirCount);

    // Leaves before the question and before the recorder is made. The status still tells of names
    // that were refused or not found while planning.
    if (options.dryRun) {
        json::Json steps = json::Json::array();
        for (const auto& d : deletions) {
            if (options.json) {
                json::Json& step = steps.emplace_back();
                step["action"] = "delete";
                step["remote"] = d.Shown();
            } else {
                Print("would delete " + d.Shown() + "\n");
            }
        }
        if (options.json) PrintOutcomeJson("dryRun", std::move(steps), plan.status);
        return plan.status;
    }
    if (deletions.empty()) return plan.status;
    if (!Confirmed(options, deletions, counted, signals)) {
        return signals.Requested() ? signals.ExitStatus() : kExitUsage;
    }

    TransferRecorder recorder(options, connection);
    // Starts from the planning status, so a refused or missing name still shows in the exit status
    // when every deletion that was sent succeeds.
    int worst = plan.status;
    std::size_t doneFiles = 0;
    std::size_t doneDirs = 0;
    std::size_t failed = 0;
    json::Json tried = json::Json::array();  // --json: as get and put list their files
    for (const Deletion& d : deletions) {
        if (signals.Requested()) break;
        const std::string shown = d.Shown();
        // What a directory holds comes earlier in the list, so a failure among it has marked the
        // directory by now. A kept directory is not counted as failed; the status already carries
        // the cause.
        if (d.directory && plan.kept.count(d.id)) {
            Note(shown + ": kept: not all it held was deleted");
            plan.Keep(d.parent);
            continue;
        }
        const RecordStart start = recorder.Begin();
        // Marks where this deletion's complaints begin. With 2 failures so far and one more from
        // the delete, RowFailure(2) returns the new one and marks it as carried by this row, so
        // PrintOutcomeJson does not give it again as a loose error.
        const std::size_t failuresBefore = Report().Failures().size();
        const RemoteName split{d.ncDir, d.name};
        const std::string path = FromNc(d.ncDir + d.name);
        const int status = d.directory ? DeleteRemoteDir(connection, signals, split, path)
                                       : DeleteRemoteFile(connection, signals, split, path);
        RecordOutcome record{d.directory ? "rmdir" : "rm", path, {}, std::nullopt, {}, status};
        std::optional<Failure> failure;
        if (status != kExitOk) failure = Report().RowFailure(failuresBefore);
        if (failure) {
            record.code = failure->code;
            record.text = failure->message;
        }
        recorder.Write(start, record);
        if (status == kExitOk) {
            ++(d.directory ? doneDirs : doneFiles);
            if (options.json) {
                json::Json& o = tried.emplace_back();
                o["remote"] = shown;
                o["exit"] = 0;
            } else if (many) {
                Print("removed " + shown + "\n");
                std::fflush(stdout);  // each as it goes, beside the notes on stderr
            }
            continue;
        }
        ++failed;
        worst = WorstExit(worst, status);
        // Keeps the directories around the failed entry from being sent later in this loop.
        plan.Keep(d.parent);
        if (options.json) {
            json::Json& o = tried.emplace_back();
            o["remote"] = shown;
            o["exit"] = status;
            if (failure) o["error"] = FailureJson(*failure);
        }
    }
    if (signals.Requested()) worst = WorstExit(worst, signals.ExitStatus());
    if (many) {
        // Said also when a stop cut the run short: what is gone is gone.
        std::string summary = "deleted " + Counted(doneFiles, doneDirs);
        // The total is added only when something was left undone, for example "deleted 3 files of
        // 5 files and 1 directory; 1 failed".
        if (doneFiles + doneDirs < deletions.size()) summary += " of " + counted;
        if (failed > 0) summary += "; " + std::to_string(failed) + " failed";
        if (signals.Requested()) summary += "; stopped";
        Note(summary);
    }
    if (options.json) {
        if (many) {
            // A single removal that failed prints no document here, which leaves
            // Reporter::FinishJson free to write the error object. There is always an args[0] at
            // this point, because deletions was not empty.
            PrintOutcomeJson("files", std::move(tried), worst);
        } else if (worst == kExitOk) {
            PrintOutcomeJson("removed", options.args[0], 0);
        }
    }
    return worst;
}

}  // namespace ncferry::cli
