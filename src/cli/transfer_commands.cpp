// get and put: one file, several (patterns matched against the listing), or whole trees.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/directory_state.h"
#include "browser/remote_commands.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/local_files.h"
#include "cli/local_output.h"
#include "cli/messages.h"
#include "cli/nc_names.h"
#include "cli/remote_match.h"
#include "cli/report.h"
#include "cli/stdin_spool.h"
#include "cli/terminal.h"
#include "cli/transfer_record.h"
#include "fileservice/gbk.h"
#include "fileservice/sha256.h"

namespace ncferry::cli {

namespace {

// The row of one file in the results. GetOne and PutOne fill it as far as they get and hand it to
// Outcomes::Add, so the row of a failed file may hold only its names and exit status.
struct FileOutcome {
    std::string remote;  // UTF-8, as shown
    std::string local;
    std::uint64_t bytes = 0;
    // Empty when no hash was worked out; the JSON document then leaves the field out.
    std::string sha256;
    bool verified = false;
    int exit = kExitOk;
    std::optional<Failure> failure;
};

// Each file's outcome, the exit status of them all, and the JSON document of them.
class Outcomes {
  public:
    // The operation text is kept as a pointer, so it must outlive this object; RunGet and RunPut
    // pass literals.
    Outcomes(const Options& options, Connection& connection, const char* operation)
        : options_(options), recorder_(options, connection), operation_(operation) {}

    // Starts a file: failures reported from here on belong to it.
    void Begin() {
        // Remembers how many failures there were before this file. Add gives this index to
        // RowFailure, which hands over what was reported since.
        failuresBefore_ = Report().Failures().size();
        start_ = recorder_.Begin();
    }
    // Closes the file opened by the last Begin. The failure is fetched first, because both the
    // transfer record and the stored row need it, and the row is moved into files_ last, after
    // every other use of it.
    void Add(FileOutcome f) {
        if (f.exit != kExitOk) {
            if (auto failure = Report().RowFailure(failuresBefore_)) f.failure = std::move(failure);
        }
        if (!f.sha256.empty()) Report().Verbose(f.remote + ": SHA-256 " + f.sha256);
        RecordOutcome record{operation_, f.remote, f.local, f.bytes, f.sha256, f.exit};
        if (f.failure) {
            record.code = f.failure->code;
            record.text = f.failure->message;
        }
        recorder_.Write(start_, record);
        worst_ = WorstExit(worst_, f.exit);
        files_.push_back(std::move(f));
    }
    // A failure that belongs to no one file (a listing, a usage error).
    void Fail(int status) { worst_ = WorstExit(worst_, status); }
    int Worst() const { return worst_; }

    // --dry-run: a step that would be taken ("read", "write", "create"), said at once.
    void Plan(const char* action, const std::string& remote, const std::string& local = {},
              std::optional<std::uint64_t> bytes = std::nullopt) {
        // With --json the steps are collected and printed by Finish as one document; otherwise
        // each line goes out as soon as it is known.
        if (options_.json) {
            json::Json& step = plan_.emplace_back();
            step["action"] = action;
            step["remote"] = remote;
            if (!local.empty()) step["local"] = local;
            if (bytes) step["bytes"] = *bytes;
            return;
        }
        std::string line = std::string("would ") + action + " ";
        // The arrow follows the data: a put shows local -> remote, while a get shows, for example,
        // "would read \A.NC (120 bytes) -> stdout" when the local name is "-".
        if (std::string(action) == "write") {
            line += local + " -> " + remote;
        } else {
            line += remote;
            if (bytes) line += " (" + std::to_string(*bytes) + " bytes)";
            if (!local.empty()) line += " -> " + (local == "-" ? std::string("stdout") : local);
        }
        Print(line + "\n");
    }

    // `stopped`: a signal cut the run short; the summary says so.
    int Finish(bool stopped = false) {
        // A dry run has no rows and no summary, only the planned steps and the status gathered so
        // far.
        if (options_.dryRun) {
            if (options_.json) PrintOutcomeJson("dryRun", std::move(plan_), worst_);
            return worst_;
        }
        if (options_.json) {
            json::Json files = json::Json::array();
            for (const FileOutcome& f : files_) {
                json::Json& o = files.emplace_back();
                o["remote"] = f.remote;
                o["local"] = f.local;
                o["bytes"] = f.bytes;
                if (!f.sha256.empty()) o["sha256"] = f.sha256;
                // Present whenever --verify was given, so false there means the check did not
                // succeed or was not reached.
                if (options_.verify) o["verified"] = f.verified;
                o["exit"] = f.exit;
                if (f.failure) o["error"] = FailureJson(*f.failure);
            }
            PrintOutcomeJson("files", std::move(files), worst_);
        }
        // A stop is always summed up, so a log of the run tells how far it got; a whole run
        // only on a terminal.
        if (stopped && files_.empty() && !options_.quiet) {
            Note("stopped before any file was done");
        } else if (!options_.quiet &&
                   (stopped || (files_.size() > 1 && IsTerminal(kStderrFd)))) {
            std::uint64_t bytes = 0;
            int done = 0;
            for (const auto& f : files_) {
                // The bytes of failed files count too, since they were transferred, while done
                // counts successes only. Three files with one failure read "2 of 3 files".
                bytes += f.bytes;
                done += f.exit == kExitOk;
            }
            if (stopped) {
                Note("stopped after " + std::to_string(done) + (done == 1 ? " file, " : " files, ") +
                     HumanBytes(double(bytes)));
            } else {
                Note(std::to_string(done) + " of " + std::to_string(files_.size()) + " files, " +
                     HumanBytes(double(bytes)));
            }
        }
        return worst_;
    }

  private:
    const Options& options_;
    TransferRecorder recorder_;
    const char* operation_;
    RecordStart start_;
    std::vector<FileOutcome> files_;
    std::size_t failuresBefore_ = 0;
    int worst_ = kExitOk;
    json::Json plan_ = json::Json::array();  // --dry-run --json: the steps
};

// Text is what a terminal shows as such: no control bytes but tab, line ends and form feed.
bool LooksLikeText(std::span<const std::uint8_t> data) {
    // Bytes from 0x80 up pass, so GBK text counts as text. A zero byte or an escape (0x1B) does
    // not.
    return std::none_of(data.begin(), data.end(), [](std::uint8_t c) {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F;
    });
}

// Adds a separator only where one is needed: "out" and "out/" both give "out/A.NC", and an empty
// directory gives the bare name.
std::string JoinLocal(const std::string& dir, const std::string& name) {
    return dir.empty() || IsLocalSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

// What the functions of one run share. The references must outlive it. dirs is made from
// connection, which is declared before it and so is set first, and by serving the whole run it
// lets files of the same directory share what was listed.
struct Context {
    Connection& connection;
    const Options& options;
    SignalWatch& signals;
    Outcomes& outcomes;
    RemoteDirs dirs{connection};
};

// ---- get ----

// Reads the file `ncName` of `ncDir` into `local` ("-" stdout); `guardTerminal` refuses
// non-text bytes on a terminal. `listed` is the file's row when a listing found it: its size
// must be the read's.
void GetOne(Context& c, const std::string& ncDir, const std::string& ncName,
            const std::string& local, bool guardTerminal,
            const browser::DirEntry* listed = nullptr) {
    const std::string shown = FromNc(ncDir + ncName);
    if (c.options.dryRun) {
        // The listing tells what a read would find; nothing is read.
        ResultCode code = 0;
        // A caller that already has the row saves the lookup, and code then keeps its starting
        // value and passes the check below.
        if (!listed) listed = c.dirs.Find(ncDir, ncName, code);
        if (code != protocol::result::kOk) {
            return c.outcomes.Fail(ListingOutcome(ncDir, code, c.signals));
        }
        if (!listed) {
            Report().Complain(shown + ": no such file on the NC", shown);
            return c.outcomes.Fail(kExitNcFailed);
        }
        if (listed->IsDirectory()) {
            Report().Complain(shown + ": a directory (get -r copies directories)", shown);
            return c.outcomes.Fail(kExitUsage);
        }
        return c.outcomes.Plan("read", shown, local, listed->size);
    }
    // Refused before Begin, so this failure counts in the exit status but gets no row of its own.
    const auto ncRemote = RemoteFileIn(ncDir, ncName);
    if (!ncRemote) return c.outcomes.Fail(kExitUsage);
    c.outcomes.Begin();
    FileOutcome f;
    f.remote = shown;
    f.local = local;
    // Moves the row away, so f must not be touched after a call; every path returns straight after
    // it.
    const auto done = [&](int status) {
        f.exit = status;
        c.outcomes.Add(std::move(f));
    };
    LocalOutput output(c.signals);
    std::string error;
    // Opened before the NC is asked for anything, so a destination that cannot be used costs no
    // transfer.
    if (!output.Open(local, c.options.force, error)) {
        Report().Complain(error, local);
        return done(kExitLocalFile);
    }
    // The check on content matters only when the bytes would really reach a terminal; a redirected
    // stdout or a file takes anything.
    guardTerminal = guardTerminal && output.ToStdout() && IsTerminal(kStdoutFd);
    bool binary = false;
    fileservice::Sha256 hash;
    TransferStop stop(c.connection, c.options, c.signals);
    Progress progress(FromNc(ncName), c.options);
    auto events = progress.Events(stop);
    // Gives the reader the size from the listing, which is what makes the sizeMismatch check below
    // possible. That check reads listed again, so it depends on this being the only way an
    // expected size gets in.
    if (listed) events.knownSize = listed->size;
    const auto r = fileservice::ReadRemoteFile(
        c.connection.Service(), c.connection.DeviceId(), *ncRemote,
        [&](std::int32_t n, std::span<const std::uint8_t> data, const fileservice::BlockBuffer&) {
            // Every byte of every block, zeros included; the reply to a stop is no file data.
            if (n == fileservice::kAbortBlockNumber) return true;
            if (guardTerminal && !LooksLikeText(data)) {
                // Remembers why the read was ended, because returning false by itself looks the
                // same as a failed write.
                binary = true;
                return false;
            }
            hash.Update(data);
            return output.Write(data, error);
        },
        events);
    // Ends the progress display before any complaint is written, so the two do not mix on the
    // terminal.
    progress.Finish();
    f.bytes = r.bytes;
    // The order of the checks from here on decides which message the user gets: the specific
    // causes come first, then what TransferOutcome makes of the result. After a stop this check is
    // passed over, so the stop is what gets reported.
    if (r.sizeMismatch && !c.signals.Requested()) {
        Report().Complain(f.remote + ": the NC announced " + std::to_string(r.totalSize) +
                              " bytes where its listing showed " + std::to_string(listed->size) +
                              ": the file changed, or the reply was not this file's; not kept",
                          f.remote);
        return done(kExitNcFailed);
    }
    if (binary) {
        Report().Complain(f.remote +
                              ": holds bytes that are not text; not written to the terminal "
                              "(give a LOCAL file name, or - to write them all the same)",
                          f.remote);
        return done(kExitUsage);
    }
    if (output.BrokenPipe()) return done(kExitBrokenPipe);  // quietly, as head's writers end
    // Asks only when the NC itself refused and not one byte came, and when no listing had already
    // shown the name to be a file. If the lookup fails or finds no directory, the original refusal
    // is reported further down.
    if (!listed && r.code.ByNc() && !r.stopped && r.bytes == 0 && !c.signals.Requested()) {
        // The NC refuses to read a directory with a text that blames the name; its parent's
        // listing says what it is.
        ResultCode code = 0;
        const browser::DirEntry* row = c.dirs.Find(ncDir, ncName, code);
        if (row && row->IsDirectory()) {
            Report().Complain(f.remote + ": a directory (get -r copies directories)", f.remote);
            return done(kExitUsage);
        }
    }
    // The text comes from error, which output.Write filled inside the callback.
    if (!r.localError.empty()) {
        Report().Complain(error, local);
        return done(kExitLocalFile);
    }
    if (const int status = TransferOutcome(f.remote, r, kExitLocalFile, c.signals);
        status != kExitOk) {
        return done(status);
    }
    // A read can end without an error and still be short, so the count is held against the size
    // the NC announced before the data is accepted.
    if (r.bytes != r.totalSize) {
        Report().Complain(f.remote + ": received " + std::to_string(r.bytes) +
                              " bytes where the NC announced " + std::to_string(r.totalSize),
                          f.remote);
        return done(kExitNcFailed);
    }
    f.sha256 = hash.Hex();
    if (c.options.verify) {
        // A second read: what the NC holds must come back the same.
        fileservice::Sha256 again;
        TransferStop stop2(c.connection, c.options, c.signals);
        Progress progress2("verify " + FromNc(ncName), c.options);
        const auto v = fileservice::ReadRemoteFile(
            c.connection.Service(), c.connection.DeviceId(), *ncRemote,
            [&](std::int32_t n, std::span<const std::uint8_t> data,
                const fileservice::BlockBuffer&) {
                // The second read only feeds the hash; the output already holds the first read's
                // bytes and is not written again.
                if (n != fileservice::kAbortBlockNumber) again.Update(data);
                return true;
            },
            progress2.Events(stop2));
        progress2.Finish();
        if (const int status = TransferOutcome(f.remote, v, kExitLocalFile, c.signals);
            status != kExitOk) {
            return done(status);
        }
        // Comparing hashes is enough, as f.sha256 covers exactly the bytes that were written. The
        // count is tested too, so a second read that fell short of its announced size is not
        // accepted.
        if (v.bytes != v.totalSize || again.Hex() != f.sha256) {
            Report().Complain(f.remote + ": verify: the second read brought other bytes (" +
                                  std::to_string(v.bytes) + " bytes, SHA-256 " + again.Hex() +
                                  "); the copy was not kept",
                              f.remote);
            return done(kExitNcFailed);
        }
        f.verified = true;
    }
    // Comes after every check, including --verify, because until this call the data does not count
    // as delivered. It can fail by itself, hence a second look for a broken pipe.
    if (!output.Commit(error)) {
        if (output.BrokenPipe()) return done(kExitBrokenPipe);
        Report().Complain(error, local);
        return done(kExitLocalFile);
    }
    done(kExitOk);
}

// Tries to make the directory first and looks only when told that the name exists, so a directory
// made by something else in between is accepted. A file of that name is still a failure.
bool MakeLocalDir(const std::string& path) {
    if (MakeLocalDirectory(path) || (errno == EEXIST && IsLocalDirectory(path))) {
        return true;
    }
    Report().Complain(path + ": cannot be made a directory: " + std::strerror(errno), path);
    return false;
}

// Copies one directory of the NC and calls itself for those below. A bad name or a path that is
// too long costs only that entry: it is reported, counted and passed over. If the local directory
// or the listing fails, this whole branch is given up.
void GetTree(Context& c, const std::string& ncDir, const std::string& localDir) {
    if (!c.options.dryRun && !MakeLocalDir(localDir)) return c.outcomes.Fail(kExitLocalFile);
    ResultCode code = 0;
    const auto* listed = c.dirs.Rows(ncDir, code);
    if (!listed) return c.outcomes.Fail(ListingOutcome(ncDir, code, c.signals));
    // Copied because the calls in the loop ask c.dirs for further listings, and because GetOne is
    // given a pointer to a row that has to stay valid.
    const std::vector<browser::DirEntry> rows = *listed;
    for (const auto& row : rows) {
        if (c.signals.Requested()) return;
        const std::string name = row.FileText();
        const std::string localName = FromNc(name);
        if (const auto problem = LocalNameProblem(localName)) {
            Complain(FromNc(ncDir) + json::Quoted(localName) + ": skipped: " + *problem);
            c.outcomes.Fail(kExitNcFailed);
            continue;
        }
        if (row.IsDirectory()) {
            // The 1 is for the backslash that ends a directory's path: "\PRG\" (5) and "SUB" (3)
            // make 9 for "\PRG\SUB\".
            if (ncDir.size() + name.size() + 1 > browser::kMaxDirText) {
                Complain(FromNc(ncDir + name) + ": skipped: deeper than the NC's paths go");
                c.outcomes.Fail(kExitNcFailed);
                continue;
            }
            GetTree(c, ncDir + name + "\\", JoinLocal(localDir, localName));
        } else {
            // Passing the row lets GetOne hold the size the NC announces against the listing, and
            // saves a dry run the lookup.
            GetOne(c, ncDir, name, JoinLocal(localDir, localName), false, &row);
        }
    }
}

// Where a match goes in `localDir`: below the directories patterns chose on the way, as
// get '/*/*.NC' out/ puts \PRG\A.NC at out/PRG/A.NC. Those are made unless it is a dry run;
// nothing after saying why not.
std::optional<std::string> MatchTarget(Context& c, const RemoteMatch& m,
                                       const std::string& localDir) {
    std::string local = localDir;
    // Goes from the outermost directory inwards, because each one is made inside the one before
    // it. A name that is not accepted here ends this match, but not the others.
    for (const std::string& dir : m.chosen) {
        const std::string localName = FromNc(dir);
        if (const auto problem = LocalNameProblem(localName)) {
            Complain(FromNc(m.ncDir) + ": skipped: the directory " + json::Quoted(localName) +
                     " on the way: " + *problem);
            c.outcomes.Fail(kExitNcFailed);
            return std::nullopt;
        }
        local = JoinLocal(local, localName);
        if (!c.options.dryRun && !MakeLocalDir(local)) {
            c.outcomes.Fail(kExitLocalFile);
            return std::nullopt;
        }
    }
    const std::string localName = FromNc(m.row.FileText());
    if (const auto problem = LocalNameProblem(localName)) {
        Complain(FromNc(m.ncDir) + json::Quoted(localName) + ": skipped: " + *problem);
        c.outcomes.Fail(kExitNcFailed);
        return std::nullopt;
    }
    return JoinLocal(local, localName);
}

// A source with * or ? in any component: every match of the listings, never the pattern
// itself, which the NC would take for a name.
void GetMatches(Context& c, const std::string& source, const std::vector<std::string>& parts,
                const std::string& localDir) {
    const Expansion found = ExpandRemote(c.dirs, c.signals, parts);
    // Matches found despite a failed listing are still copied; the failure shows in the exit
    // status.
    c.outcomes.Fail(found.status);
    std::vector<std::string> skipped;  // directories, without -r
    int taken = 0;
    for (const RemoteMatch& m : found.matches) {
        if (c.signals.Requested()) return;
        if (m.row.IsDirectory() && !c.options.recursive) {
            skipped.push_back(FromNc(m.NcPath()));
            continue;
        }
        // Counted before MatchTarget may refuse it, so a match whose local name is no good is not
        // reported a second time as "matches no file".
        ++taken;
        const auto target = MatchTarget(c, m, localDir);
        if (!target) continue;
        if (m.row.IsDirectory()) {
            GetTree(c, m.NcPath() + "\\", *target);
        } else {
            GetOne(c, m.ncDir, m.row.FileText(), *target, false, &m.row);
        }
    }
    // An empty result is blamed on the pattern only when the listings worked. It is then told
    // apart whether nothing matched or only directories did, since -r helps in the second case.
    if (taken == 0 && found.status == kExitOk) {
        if (skipped.empty()) {
            Report().Complain(source + ": matches no file on the NC", source);
            return c.outcomes.Fail(kExitNcFailed);
        }
        Report().Complain(source + ": matches only directories (get -r copies directories)",
                          source);
        return c.outcomes.Fail(kExitUsage);
    }
    if (!skipped.empty()) {
        std::string list;
        for (std::size_t i = 0; i < skipped.size() && i < 10; ++i) {
            list += (i ? ", " : "") + skipped[i];
        }
        if (skipped.size() > 10) list += " and " + std::to_string(skipped.size() - 10) + " more";
        Note(source + ": skipped " + std::to_string(skipped.size()) +
             (skipped.size() == 1 ? " directory: " : " directories: ") + list +
             " (get -r copies directories)");
    }
}

// Sends one source the right way: the root to GetTree, a pattern to GetMatches, a plain name to
// GetTree or GetOne. With treeAsItself a directory becomes localDir itself; otherwise it lands
// below it under its own name.
void GetSource(Context& c, const std::string& source, const std::string& localDir,
               bool treeAsItself) {
    const auto nc = ToNc(source);
    if (!nc) return c.outcomes.Fail(kExitUsage);
    const auto parts = RemoteComponents(*nc);
    if (parts.empty()) {
        if (!c.options.recursive) {
            Complain(source + ": names a directory (get -r copies directories)");
            return c.outcomes.Fail(kExitUsage);
        }
        // The root has no name to make a folder from, so what it holds goes straight into
        // localDir.
        return GetTree(c, "\\", localDir);
    }
    if (std::any_of(parts.begin(), parts.end(), [](const auto& p) { return HasPattern(p); })) {
        return GetMatches(c, source, parts, localDir);
    }
    const RemoteName split = SplitRemote(*nc);
    const std::string localName = FromNc(split.name);
    const std::string target = treeAsItself ? localDir : JoinLocal(localDir, localName);
    if (c.options.recursive) {
        ResultCode code = 0;
        // With -r the name may be a file or a directory, and only the listing of its parent tells
        // which. Without -r that question is skipped, and GetOne looks only if the read is
        // refused.
        const browser::DirEntry* row = c.dirs.Find(split.directory, split.name, code);
        if (code != protocol::result::kOk) {
            return c.outcomes.Fail(ListingOutcome(split.directory, code, c.signals));
        }
        if (!row) return c.outcomes.Fail(NcFailed(source, 0xE2));
        if (row->IsDirectory()) return GetTree(c, split.directory + split.name + "\\", target);
        // A copy, so that the row GetOne uses does not depend on what c.dirs does with its
        // listings.
        const browser::DirEntry listed = *row;
        return GetOne(c, split.directory, split.name, target, false, &listed);
    }
    GetOne(c, split.directory, split.name, target, false);
}

// ---- put ----

// Why a put of `ncName` must not happen, judged by the name alone; the exit status, or 0.
int PutNameGuards(Context& c, const std::string& ncName, const std::string& shown) {
    if (const auto problem = NcNameProblem(ncName)) {
        // --as names one file, never those of a tree.
        const bool one = c.options.args.size() <= 2 && !c.options.recursive;
        Report().Complain(shown + ": the NC cannot hold this name: " + *problem +
                              (one ? " (--as NAME gives another)" : ""),
                          shown);
        return kExitUsage;
    }
    // Here --force lifts the protection; the check on the name above has no such way round.
    if (browser::IsProtectedFile(ncName) && !c.options.force) {
        Report().Complain(std::string(browser::kProtectedFileText) + " " + kProtectedFileEnglish +
                              ": " + shown + " is not replaced without --force",
                          shown);
        return kExitUsage;
    }
    return kExitOk;
}

// --no-clobber: the file must not be there yet; the exit status, or 0 to go on.
int NoClobberGuard(Context& c, const std::string& ncDir, const std::string& ncName,
                   const std::string& shown) {
    // Without the option no listing is asked for. With it a failed listing stops the put, because
    // the file cannot then be shown to be absent.
    if (!c.options.noClobber) return kExitOk;
    ResultCode code = 0;
    const auto* row = c.dirs.Find(ncDir, ncName, code);
    if (code != protocol::result::kOk) return ListingOutcome(ncDir, code, c.signals);
    if (row) {
        Report().Complain(shown + ": the NC has this file already; --no-clobber keeps it", shown);
        return kExitNcFailed;
    }
    return kExitOk;
}

// Compares what comes back from the NC with the local file, block by block.
class LocalCompare {
  public:
    explicit LocalCompare(const std::string& path) : file_(path) {}
    bool Ok() const { return file_.Ok(); }

    // Reads as many local bytes as the block holds and compares them. The block must not be larger
    // than protocol::kMaxBodyLength, the size of the buffer. Returns false at the first
    // difference, which also ends the read from the NC.
    bool Take(std::span<const std::uint8_t> data) {
        std::array<std::uint8_t, protocol::kMaxBodyLength> local;
        std::size_t got = 0;
        // A read may return less than asked, so it is repeated until the block is matched in
        // length, or the file ends or fails.
        while (got < data.size()) {
            const std::int64_t n = file_.Read(local.data() + got, data.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < data.size(); ++i) {
            // A missing local byte counts as a difference. With offset_ at 1000 and a local file
            // that yields only 200 bytes for a block of 500, the first 200 being equal, the
            // difference is reported at byte 1200.
            if (i >= got || local[i] != data[i]) {
                firstDifference_ = offset_ + i;
                return false;
            }
        }
        offset_ += data.size();
        return true;
    }
    // True when the local file has nothing left either.
    bool AtEnd() {
        std::uint8_t byte = 0;
        // Reads one byte further and expects none. A read error is not 0 either, so it does not
        // pass for the end of the file.
        return file_.Read(&byte, 1) == 0;
    }
    std::optional<std::uint64_t> FirstDifference() const { return firstDifference_; }

  private:
    LocalReader file_;
    // The length of all earlier blocks, which turns an index within a block into a position in the
    // file.
    std::uint64_t offset_ = 0;
    std::optional<std::uint64_t> firstDifference_;
};

// Reads the file back and compares it with the local one while it arrives. sha256 is replaced only
// on success, so after a failure the caller keeps the hash it had from sending.
int Verify(Context& c, const std::string& localPath, const std::string& remoteName,
           const std::string& shown, std::string& sha256) {
    LocalCompare compare(localPath);
    if (!compare.Ok()) {
        Report().Complain(localPath + ": " + std::strerror(errno), localPath);
        return kExitLocalFile;
    }
    fileservice::Sha256 hash;
    TransferStop stop(c.connection, c.options, c.signals);
    Progress progress("verify " + fileservice::LocalBaseName(shown), c.options);
    const auto r = fileservice::ReadRemoteFile(
        c.connection.Service(), c.connection.DeviceId(), remoteName,
        [&](std::int32_t n, std::span<const std::uint8_t> data, const fileservice::BlockBuffer&) {
            if (n == fileservice::kAbortBlockNumber) return true;
            hash.Update(data);
            return compare.Take(data);
        },
        progress.Events(stop));
    progress.Finish();
    // Looked at before the transfer's own result, because it was this comparison that cut the read
    // short, and the general message would hide that.
    if (compare.FirstDifference()) {
        Report().Complain(shown + ": verify: the NC's copy differs from " + localPath +
                              " at byte " + std::to_string(*compare.FirstDifference()),
                          shown);
        return kExitNcFailed;
    }
    // The NC's "Open File Error" here means the file just sent is not there.
    constexpr ResultCode kNoSuchFile = 0xE2;
    if (r.code == kNoSuchFile && !r.stopped) {
        Report().Complain("verify: the NC does not have the file just sent (" + shown +
                              "): " + protocol::ResultText(r.code),
                          shown, r.code);
        return kExitNcFailed;
    }
    if (const int status = TransferOutcome(shown, r, kExitLocalFile, c.signals);
        status != kExitOk) {
        return status;
    }
    // Take catches a copy that differs or is longer than the local file. A copy that is a shorter
    // but equal beginning gets past it and is caught here, since the local file then has bytes
    // left.
    if (!compare.AtEnd() || r.bytes != r.totalSize) {
        Report().Complain(shown + ": verify: the NC's copy holds " + std::to_string(r.bytes) +
                              " bytes, not those of " + localPath,
                          shown);
        return kExitNcFailed;
    }
    sha256 = hash.Hex();
    return kExitOk;
}

// Makes the directory `name` in `ncDir` unless it is there; false after saying why.
bool EnsureRemoteDir(Context& c, const std::string& ncDir, const std::string& name) {
    const std::string shown = FromNc(ncDir + name);
    if (const auto problem = NcNameProblem(name, true)) {
        Report().Complain(shown + ": the NC cannot hold this name: " + *problem, shown);
        c.outcomes.Fail(kExitUsage);
        return false;
    }
    // Tells c.dirs of the new entry in its parent and of the new directory, so that later lookups
    // in this run take account of it. A dry run does this too, though nothing was made on the NC.
    const auto made = [&] {
        c.dirs.Added(ncDir, name, true);
        c.dirs.Made(ncDir + name + "\\");
        return true;
    };
    ResultCode code = 0;
    const browser::DirEntry* row = c.dirs.Find(ncDir, name, code);
    // Only a refusal by the NC itself is got round like this. Any other failed listing, or a stop,
    // goes to the check below and ends the attempt.
    if (code.ByNc() && !c.signals.Requested()) {
        // An NC that refuses listings: make the directory and, if it refuses that too, take
        // it as there already; each file sent into it then tells for itself.
        if (c.options.dryRun) {
            c.outcomes.Plan("create", shown + "\\");
            return true;
        }
        if (CreateRemoteDir(c.connection, c.signals, {ncDir, name}, shown) != kExitOk) {
            Note(shown + ": taken as there already (the NC refuses listings)");
        }
        return true;
    }
    if (code != protocol::result::kOk) {
        c.outcomes.Fail(ListingOutcome(ncDir, code, c.signals));
        return false;
    }
    if (row) {
        // An existing directory is used as it is, so sending into it again adds to what it holds.
        if (row->IsDirectory()) return true;
        Report().Complain(shown + ": a file of that name is in the way", shown);
        c.outcomes.Fail(kExitNcFailed);
        return false;
    }
    if (c.options.dryRun) {
        c.outcomes.Plan("create", shown + "\\");
        return made();
    }
    if (const int status = CreateRemoteDir(c.connection, c.signals, {ncDir, name}, shown);
        status != kExitOk) {
        c.outcomes.Fail(status);
        return false;
    }
    return made();
}

// A directory of the NC that files go into, made only when the first of them is about to go:
// a folder whose every name the NC refuses leaves no empty directory behind.
struct RemoteDirPlan {
    RemoteDirPlan* parent = nullptr;  // made first
    std::string ncParent;             // where it is made
    std::string name;                 // empty: the directory `ncParent` itself, there already
    // Both flags start false and MakeReady sets one of them. failed is remembered so that the
    // remaining files of a folder do not try again and repeat the same complaint.
    bool ready = false;
    bool failed = false;

    // The path is known before the directory exists, so names and lengths can be checked first:
    // "\" and "bk" give "\bk\".
    std::string NcDir() const { return name.empty() ? ncParent : ncParent + name + "\\"; }
};

// Ready from the start, so MakeReady returns at once and the NC is not asked whether the directory
// is there.
RemoteDirPlan ExistingDir(const std::string& ncDir) {
    return {nullptr, ncDir, {}, true, false};
}

// The directory made, or found there; false once it cannot be, said already.
bool MakeReady(Context& c, RemoteDirPlan& dir) {
    if (dir.ready) return true;
    if (dir.failed) return false;
    dir.failed = (dir.parent && !MakeReady(c, *dir.parent)) ||
                 !EnsureRemoteDir(c, dir.ncParent, dir.name);
    dir.ready = !dir.failed;
    return dir.ready;
}

void PutOne(Context& c, const std::string& local, RemoteDirPlan& dir, const std::string& ncName,
            const std::string& shownLocal) {
    const std::string ncDir = dir.NcDir();
    const std::string shown = FromNc(ncDir + ncName);
    // Begun before the guards, so a refused name's row holds the refusal.
    if (!c.options.dryRun) c.outcomes.Begin();
    // Comes before MakeReady, so a name that is refused causes no directory to be made for it.
    if (const int status = PutNameGuards(c, ncName, shown); status != kExitOk) {
        if (c.options.dryRun) return c.outcomes.Fail(status);
        FileOutcome f;
        f.local = shownLocal;
        f.remote = shown;
        f.exit = status;
        return c.outcomes.Add(std::move(f));
    }
    // Its directory's failure was said and counted already.
    if (!MakeReady(c, dir)) return;
    const auto remote = RemoteFileIn(ncDir, ncName);
    if (!remote) return c.outcomes.Fail(kExitUsage);
    if (c.options.dryRun) {
        if (const int status = NoClobberGuard(c, ncDir, ncName, shown); status != kExitOk) {
            return c.outcomes.Fail(status);
        }
        LocalKind kind = LocalKind::Other;
        if (local != "-" && !LocalKindOf(local, kind)) {
            Report().Complain(shownLocal + ": " + std::strerror(errno), shownLocal);
            return c.outcomes.Fail(kExitLocalFile);
        }
        // Noted although nothing is sent, so that with --no-clobber a second source of the same
        // name is refused in the dry run as it would be in a real one.
        c.dirs.Added(ncDir, ncName, false);
        return c.outcomes.Plan("write", shown, shownLocal);
    }
    // Begun again, so that whatever was reported while the directory was made does not end up in
    // this file's row.
    c.outcomes.Begin();
    FileOutcome f;
    f.local = shownLocal;
    f.remote = shown;
    const auto done = [&](int status) {
        f.exit = status;
        c.outcomes.Add(std::move(f));
    };
    if (const int status = NoClobberGuard(c, ncDir, ncName, f.remote); status != kExitOk) {
        return done(status);
    }
    {
        // The inner block ends this transfer's stop handling and progress display before Verify
        // sets up its own.
        TransferStop stop(c.connection, c.options, c.signals);
        Progress progress(FromNc(ncName), c.options);
        const auto r = fileservice::WriteLocalFile(c.connection.Service(), c.connection.DeviceId(),
                                                   *remote, local, progress.Events(stop));
        progress.Finish();
        // Taken over before the status is judged, so the row of a failed transfer still shows how
        // far it got.
        f.bytes = r.bytes;
        f.sha256 = r.sha256;
        if (const int status = TransferOutcome(f.remote, r, kExitLocalFile, c.signals);
            status != kExitOk) {
            return done(status);
        }
    }
    // Comes only after a successful transfer, so a later --no-clobber check in this run finds the
    // file.
    c.dirs.Added(ncDir, ncName, false);
    if (c.options.verify) {
        if (const int status = Verify(c, local, *remote, f.remote, f.sha256); status != kExitOk) {
            return done(status);
        }
        f.verified = true;
    }
    done(kExitOk);
}

// Sends a local folder into dir, which need not exist yet: the first file to pass its name check
// makes it, through PutOne and MakeReady. Refused entries are reported and passed over, while a
// directory that cannot be made ends the folder.
void PutTree(Context& c, const std::string& localDir, RemoteDirPlan& dir) {
    std::vector<std::string> names;
    if (!ListLocalDirectory(localDir, names)) {
        Report().Complain(localDir + ": " + std::strerror(errno), localDir);
        return c.outcomes.Fail(kExitLocalFile);
    }
    // A folder that is empty here is made empty there; one whose names are all refused is not.
    if (names.empty()) {
        MakeReady(c, dir);
        return;
    }
    // A fixed order, whatever order the system lists names in, so that two runs over the same
    // folder go alike.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // Once dir has failed, the files left in the folder have nowhere to go, and the reason was
        // given when it failed.
        if (c.signals.Requested() || dir.failed) return;
        const std::string path = JoinLocal(localDir, name);
        LocalKind kind = LocalKind::Other;
        if (!LocalKindOf(path, kind)) {
            Report().Complain(path + ": " + std::strerror(errno), path);
            c.outcomes.Fail(kExitLocalFile);
            continue;
        }
        const auto ncName = fileservice::Utf8ToGbk(name);
        if (!ncName) {
            Report().Complain(path + ": not a name the NC's code page (GBK) can hold", path);
            c.outcomes.Fail(kExitUsage);
            continue;
        }
        if (kind == LocalKind::Directory || kind == LocalKind::LinkToDirectory) {
            // A link to a directory could lead round in a circle.
            if (kind == LocalKind::LinkToDirectory) {
                Note(path + ": skipped: a symbolic link to a directory");
                continue;
            }
            const std::string ncDir = dir.NcDir();
            // Checked before going down, so that a folder whose name the NC cannot hold is
            // reported once instead of once for each file in it.
            if (const auto problem = NcNameProblem(*ncName, true)) {
                Report().Complain(path + ": skipped: the NC cannot hold the name " +
                                      FromNc(ncDir + *ncName) + ": " + *problem,
                                  path);
                c.outcomes.Fail(kExitUsage);
                continue;
            }
            if (ncDir.size() + ncName->size() + 1 > browser::kMaxDirText) {
                Report().Complain(path + ": skipped: deeper than the NC's paths go", path);
                c.outcomes.Fail(kExitUsage);
                continue;
            }
            // Points at dir, which stays alive for the whole recursive call. Neither flag is set,
            // so the directory is made on first need, and if only sub fails the loop here goes on
            // with the next name.
            RemoteDirPlan sub{&dir, ncDir, *ncName};
            PutTree(c, path, sub);
        } else if (kind == LocalKind::Regular) {
            PutOne(c, path, dir, *ncName, path);
        } else {
            Report().Complain(path + ": skipped: not a regular file", path);
            c.outcomes.Fail(kExitLocalFile);
        }
    }
}

// "bk/" (or "bk/.") stands for what the folder bk holds, as rsync reads it: put -r bk/ /
// restores what get -r / bk brought, where put -r bk / makes \bk.
bool MeansContents(const std::string& local) {
    if (local.empty()) return false;
    // A separator at the end is enough. Without one the last component decides, so "bk/." and ".."
    // mean the contents, while "bk" and an empty text do not.
    if (IsLocalSeparator(local.back())) return true;
    const std::string base = fileservice::LocalBaseName(local);
    return base == "." || base == "..";
}

// The shell ate the backslashes of an unquoted \PRG\V2.NC and left PRGV2.NC: say so when the
// root has a directory the name begins with.
void WarnEatenBackslashes(Context& c, const std::string& typed, const std::string& ncName) {
    if (typed.find_first_of("/\\") != std::string::npos) return;
    // Only a hint: one attempt, and nothing more to an NC that refuses or misses it.
    protocol::TransactionEngine& engine = c.connection.Service().Engine();
    // The retry count belongs to the engine that the real transfer uses next, so it is put back
    // right after the listing, before any return.
    const std::int32_t retries = engine.RetryCount();
    engine.SetRetryCount(0);
    ResultCode code = 0;
    const auto* rows = c.dirs.Rows("\\", code);
    engine.SetRetryCount(retries);
    if (!rows) return;
    for (const auto& row : *rows) {
        const std::string dir = row.FileText();
        // The name must be longer than the directory's, so that something is left for the file:
        // PRGV2.NC with a directory PRG suggests /PRG/V2.NC. The first directory that fits is
        // taken.
        if (row.IsDirectory() && ncName.size() > dir.size() && ncName.compare(0, dir.size(), dir) == 0) {
            Note("warning: " + typed + " goes into the root; if you meant the directory " +
                 FromNc(dir) + ", the shell ate your backslashes: write /" + FromNc(dir) + "/" +
                 FromNc(ncName.substr(dir.size())) + " or quote the path");
            return;
        }
    }
}

}  // namespace

// Has two ways through: one plain file goes straight to GetOne, while several sources, patterns or
// -r go through GetSource into a local directory. The destination is checked before the first
// transfer in the second case.
int RunGet(Connection& connection, const Options& options, SignalWatch& signals) {
    Outcomes outcomes(options, connection, "get");
    Context c{connection, options, signals, outcomes};
    const auto& args = options.args;
    // The last of two or more arguments is the local destination and is not searched for patterns;
    // a lone argument is the source and is.
    const bool several = args.size() > 2 || options.recursive ||
                         std::any_of(args.begin(), args.end() - (args.size() > 1 ? 1 : 0),
                                     [](const std::string& a) {
                                         const auto nc = fileservice::Utf8ToGbk(a);
                                         return nc && HasPattern(*nc);
                                     });
    if (!several) {
        std::string local = args.size() > 1 ? args[1] : "-";
        // Both the file and the JSON document would go to stdout. A dry run writes no file data,
        // so it is let through.
        if (local == "-" && options.json && !options.dryRun) {
            Complain("get: --json needs a LOCAL file (the file itself would be stdout)");
            return kExitUsage;
        }
        const auto nc = ToNc(args[0]);
        if (!nc) return kExitUsage;
        const RemoteName split = SplitRemote(*nc);
        if (split.name.empty()) {
            Complain(args[0] + ": names a directory (get -r copies directories)");
            return kExitUsage;
        }
        if (local != "-" && IsLocalDirectory(local)) local = JoinLocal(local, FromNc(split.name));
        // The terminal guard is on only when no LOCAL was given; a "-" typed by the user asks for
        // the bytes whatever they are.
        GetOne(c, split.directory, split.name, local, args.size() == 1);
        return outcomes.Finish();
    }
    const std::string dest = args.size() > 1 ? args.back() : ".";
    if (dest == "-") {
        Complain("get: several files cannot go to stdout; give a local directory");
        return kExitUsage;
    }
    const std::size_t sources = args.size() > 1 ? args.size() - 1 : 1;
    // As scp does: one tree into a directory not there yet becomes that directory. A pattern
    // may match several, which go into one.
    const bool treeAsItself = options.recursive && sources == 1 && !TypedPattern(args[0]) &&
                              !IsLocalDirectory(dest);
    // The one destination allowed to be missing is that of a single tree, which GetTree makes.
    if (!treeAsItself && !IsLocalDirectory(dest)) {
        Complain(dest + ": not a directory (several files go into one)");
        return kExitLocalFile;
    }
    for (std::size_t i = 0; i < sources && !signals.Requested(); ++i) {
        GetSource(c, args[i], dest, treeAsItself);
    }
    // The loop may have ended without any failure being reported, so the stop is added to the exit
    // status here.
    if (signals.Requested()) outcomes.Fail(signals.ExitStatus());
    return outcomes.Finish(signals.Requested());
}

// Settles the target from the arguments alone before sending anything, so a mistake there changes
// nothing on the NC. Each source is then handled separately, and a failure is counted while the
// next one is still tried.
int RunPut(Connection& connection, const Options& options, SignalWatch& signals) {
    Outcomes outcomes(options, connection, "put");
    Context c{connection, options, signals, outcomes};
    std::vector<std::string> sources = options.args;
    std::string typedTarget;
    // With two or more arguments the last one is the target. A single argument is a source and
    // goes into the root.
    if (sources.size() > 1) {
        typedTarget = sources.back();
        sources.pop_back();
    }
    if (options.as && sources.size() > 1) {
        Complain("put: --as names one file");
        return kExitUsage;
    }
    if (std::count(sources.begin(), sources.end(), "-") > 0 && typedTarget.empty()) {
        Complain("put -: give the REMOTE file name for what stdin holds");
        return kExitUsage;
    }
    if (TypedPattern(typedTarget)) {
        // Sent, they would be names to the NC, which refuses them.
        Complain(typedTarget + ": a wildcard (* or ?) in the target; put sends to the one "
                               "directory or name it is given");
        return kExitUsage;
    }
    const auto ncTarget = ToNc(typedTarget.empty() ? "/" : typedTarget);
    if (!ncTarget) return kExitUsage;
    const RemoteName target = SplitRemote(*ncTarget);
    // The target is a directory if its text says so, or if a single file name could not serve:
    // with several sources or with -r. The NC is not asked, so "put A.NC PRG" means a file called
    // PRG.
    const bool targetIsDir = typedTarget.empty() || target.name.empty() ||
                             EndsInSeparator(*ncTarget) || sources.size() > 1 ||
                             options.recursive;
    if (std::count(sources.begin(), sources.end(), "-") > 0 && targetIsDir && !options.as) {
        Complain("put -: give the REMOTE file name for what stdin holds (or --as NAME)");
        return kExitUsage;
    }
    if (options.as && !targetIsDir) {
        Complain("put: --as goes with a REMOTE directory (ending in /), not a file name");
        return kExitUsage;
    }
    // "PRG/" splits into "\" and "PRG" and gives "\PRG\"; "PRG/A.NC" gives "\PRG\" as well, with
    // A.NC left as the file name.
    const std::string ncTargetDir =
        targetIsDir ? target.directory + (target.name.empty() ? "" : target.name + "\\")
                    : target.directory;

    // Lives outside the loop, so the temporary file stays until the sources are done, and a second
    // "-" sends the same content instead of reading stdin again.
    StdinSpool spool(signals);
    for (const auto& source : sources) {
        if (signals.Requested()) break;
        std::string local = source;
        if (source == "-") {
            std::string error;
            if (!spool.Take(error)) {
                Report().Complain(error, "-");
                outcomes.Fail(kExitLocalFile);
                continue;
            }
            local = spool.Path();
        }
        const bool isDir = source != "-" && IsLocalDirectory(local);
        if (isDir && !options.recursive) {
            Report().Complain(source + ": a directory (put -r sends directories)", source);
            outcomes.Fail(kExitLocalFile);
            continue;
        }
        // Taken from what was typed, not from the path in local, which for stdin is a temporary
        // file's name. A target that names a file then overrides it.
        std::string name = options.as ? *options.as : fileservice::LocalBaseName(source);
        if (!targetIsDir) name = FromNc(target.name);
        const auto ncName = ToNc(name);
        if (!ncName) {
            outcomes.Fail(kExitUsage);
            continue;
        }
        if (isDir) {
            // The target: the root, or a directory found or made when the first file goes in.
            RemoteDirPlan top = target.name.empty()
                                    ? ExistingDir(target.directory)
                                    : RemoteDirPlan{nullptr, target.directory, target.name};
            if (std::all_of(source.begin(), source.end(), IsLocalSeparator)) {
                // put -r "$DIR/" / with DIR unset: never the whole file system.
                Report().Complain(source + ": the local file system's root is not sent (name "
                                           "the folder)",
                                  source);
                outcomes.Fail(kExitUsage);
                continue;
            }
            // The contents go into the target itself, with no folder of the source's name between
            // them.
            if (MeansContents(source)) {
                PutTree(c, local, top);
                continue;
            }
            // As scp does: a tree sent to a directory that is not there becomes that directory.
            if (!target.name.empty() && sources.size() == 1) {
                // One tree with a named target: only the listing tells whether the target is
                // there. If it is not, the tree takes its name, so put -r bk /new makes \new\; if
                // it is, the tree goes below it as \new\bk\.
                ResultCode code = 0;
                const browser::DirEntry* row = c.dirs.Find(target.directory, target.name, code);
                if (code != protocol::result::kOk) {
                    outcomes.Fail(ListingOutcome(target.directory, code, signals));
                    continue;
                }
                if (!row) {
                    PutTree(c, local, top);
                    continue;
                }
            }
            if (const auto problem = NcNameProblem(*ncName, true)) {
                const std::string shown = FromNc(ncTargetDir + *ncName);
                Report().Complain(shown + ": the NC cannot hold this name: " + *problem, shown);
                outcomes.Fail(kExitUsage);
                continue;
            }
            // Linked to top, so the first file makes the target and then the tree's own folder in
            // it. Both live until PutTree returns.
            RemoteDirPlan tree{&top, ncTargetDir, *ncName};
            PutTree(c, local, tree);
            continue;
        }
        // The warning fits only a typed file name that ended up in the root, which is where a path
        // goes once it has lost its backslashes.
        if (!typedTarget.empty() && !targetIsDir && target.directory == "\\") {
            WarnEatenBackslashes(c, typedTarget, *ncName);
        }
        // A single file goes into a directory that is taken to exist; unlike a tree, it does not
        // cause its target directory to be made.
        RemoteDirPlan at = ExistingDir(ncTargetDir);
        PutOne(c, local, at, *ncName, source);
    }
    // Gives a run that was cut short the signal's status, even when every file sent so far
    // succeeded.
    if (signals.Requested()) outcomes.Fail(signals.ExitStatus());
    return outcomes.Finish(signals.Requested());
}

}  // namespace ncferry::cli
