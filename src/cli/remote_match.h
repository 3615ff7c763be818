// Remote paths with * and ? in any component, matched against the NC's listings so that no
// pattern is ever sent to the NC (it takes them for names, and refuses them), and the listings
// of one run, each read once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "browser/dir_entry.h"
#include "cli/command_support.h"
#include "cli/connection.h"
#include "cli/interrupt.h"

namespace ncferry::cli {

// Listings of the NC's directories, each read once per run.
class RemoteDirs {
  public:
    explicit RemoteDirs(Connection& connection) : connection_(connection) {}

    // The rows of `ncDir`, or nothing with the code of the failed listing.
    const std::vector<browser::DirEntry>* Rows(const std::string& ncDir, ResultCode& code);
    // The row `name` of `ncDir`; nothing when it is not there or the listing failed (`code`).
    const browser::DirEntry* Find(const std::string& ncDir, const std::string& name,
                                  ResultCode& code);
    // What this run made or sent: later look-ups find it without another listing.
    void Added(const std::string& ncDir, const std::string& name, bool directory);
    // A directory this run made: empty, so no listing of it is needed.
    void Made(const std::string& ncDir) { cache_[ncDir]; }
    // What this run deleted.
    void Removed(const std::string& ncDir, const std::string& name);

  private:
    Connection& connection_;
    std::map<std::string, std::vector<browser::DirEntry>> cache_;
};

// A failed listing of `ncDir` said, with its exit status: a path past the NC's bound is the
// user's (it was never sent), anything else the NC's or the link's.
int ListingOutcome(const std::string& ncDir, ResultCode code, const SignalWatch& signals);

// One row a remote path names, and the directory it lies in.
struct RemoteMatch {
    std::string ncDir;  // "\" or "\A\B\"
    browser::DirEntry row;
    // The directories that patterns chose on the way, outermost first (the NC's form), so
    // that matches from several directories keep apart where they are copied to.
    std::vector<std::string> chosen;

    std::string NcPath() const { return ncDir + row.FileText(); }
};

struct Expansion {
    std::vector<RemoteMatch> matches;
    int status = 0;          // of listings that failed on the way, said already
    bool patterned = false;  // a component held * or ?
};

// The rows that `components` (the NC's form, at least one) name: a component with * or ? is
// matched against its directory's listing, and so is every component after it; those before
// the first pattern are taken as they stand. Only directories on the way, any row at the end.
Expansion ExpandRemote(RemoteDirs& dirs, const SignalWatch& signals,
                       const std::vector<std::string>& components);

// "a pattern" when `text` (UTF-8) holds * or ? anywhere.
bool TypedPattern(const std::string& text);

}  // namespace ncferry::cli
