/*
 * Finds the rows a remote path names by walking its components level by level over a cache of
 * directory listings. ExpandRemote gets each listing from RemoteDirs::Rows, which asks the NC on a
 * miss and keeps only listings that succeeded. Added and Removed edit listings already cached, so
 * that look-ups follow what the run has changed. ListingOutcome reports a failed listing, and its
 * status is merged into the result while the other directories go on. The cache is keyed by the
 * directory text as passed, so callers must use one form, with the trailing backslash.
 */
#include "cli/remote_match.h"

#include <algorithm>

#include "browser/directory_state.h"
#include "cli/exit_status.h"
#include "cli/nc_names.h"
#include "cli/report.h"

namespace ncferry::cli {

// A failed listing is not stored, so the next call asks the NC again. The pointer leads into a
// std::map and survives the addition of other directories, but Added and Removed change the very
// rows it points to.
const std::vector<browser::DirEntry>* RemoteDirs::Rows(const std::string& ncDir, ResultCode& code) {
    auto it = cache_.find(ncDir);
    if (it == cache_.end()) {
        std::vector<browser::DirEntry> rows;
        code = ListRemote(connection_, ncDir, rows);
        if (code != protocol::result::kOk) return nullptr;
        it = cache_.emplace(ncDir, std::move(rows)).first;
    }
    // Set on a hit too, so that the code of an earlier failure does not linger in the caller's
    // variable.
    code = protocol::result::kOk;
    return &it->second;
}

// Null has two meanings told apart by `code`: kOk says the name is not in the listing, anything
// else that the listing failed. The comparison is exact, case included.
const browser::DirEntry* RemoteDirs::Find(const std::string& ncDir, const std::string& name,
                                          ResultCode& code) {
    const auto* rows = Rows(ncDir, code);
    if (!rows) return nullptr;
    const auto it = std::find_if(rows->begin(), rows->end(),
                                 [&](const auto& row) { return row.FileText() == name; });
    return it == rows->end() ? nullptr : &*it;
}

void RemoteDirs::Added(const std::string& ncDir, const std::string& name, bool directory) {
    const auto it = cache_.find(ncDir);
    // With no cached listing there is nothing to amend: the next Rows reads a fresh one.
    if (it == cache_.end()) return;
    browser::DirEntry entry;
    // A file name splits at its first dot, "A.B.C" into "A" and "B.C"; a directory's name stays
    // whole, dots included.
    const std::size_t dot = directory ? std::string::npos : name.find('.');
    entry.attribute = directory ? browser::kDirectoryAttribute : browser::kFileAttribute;
    entry.name = name.substr(0, dot);
    if (dot != std::string::npos) entry.extension = name.substr(dot + 1);
    it->second.push_back(entry);
}

void RemoteDirs::Removed(const std::string& ncDir, const std::string& name) {
    const auto it = cache_.find(ncDir);
    if (it == cache_.end()) return;
    std::erase_if(it->second, [&](const auto& row) { return row.FileText() == name; });
}

int ListingOutcome(const std::string& ncDir, ResultCode code, const SignalWatch& signals) {
    // This code without ByNc() means the path was refused on this side, which makes it a usage
    // error.
    if (code == protocol::result::kRequestTooLong && !code.ByNc()) {
        Report().Complain(FromNc(ncDir) + ": longer than the NC's 255 characters", FromNc(ncDir));
        return kExitUsage;
    }
    return CommandOutcome(FromNc(ncDir), code, signals);
}

Expansion ExpandRemote(RemoteDirs& dirs, const SignalWatch& signals,
                       const std::vector<std::string>& components) {
    Expansion out;
    // The directories reached so far, each with the names patterns chose on the way.
    struct Reached {
        std::string ncDir;
        std::vector<std::string> chosen;
    };
    // Up to the first pattern this holds exactly one entry, so front() is the whole path so far.
    std::vector<Reached> reached{{"\\", {}}};
    bool matching = false;  // from the first pattern on, every component is matched
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& part = components[i];
        const bool last = i + 1 == components.size();
        const bool pattern = HasPattern(part);
        out.patterned = out.patterned || pattern;
        matching = matching || pattern;
        // For "\A\B\*.NC" this joins A and B unread and only "\A\B\" is listed. The last component
        // is matched even without a pattern, because a match needs its row.
        if (!matching && !last) {
            reached.front().ncDir += part + "\\";
            continue;
        }
        std::vector<Reached> next;
        for (const Reached& at : reached) {
            // Returns what was found so far, which may be incomplete; callers have to check
            // `signals` themselves.
            if (signals.Requested()) return out;
            ResultCode code = 0;
            const auto* listed = dirs.Rows(at.ncDir, code);
            if (!listed) {
                out.status = WorstExit(out.status, ListingOutcome(at.ncDir, code, signals));
                continue;
            }
            // A copy: the cache may grow while the caller works through the matches.
            for (const browser::DirEntry& row : std::vector<browser::DirEntry>(*listed)) {
                const std::string name = row.FileText();
                if (pattern ? !MatchesPattern(part, name) : name != part) continue;
                if (last) {
                    out.matches.push_back({at.ncDir, row, at.chosen});
                    continue;
                }
                if (!row.IsDirectory()) continue;
                // The 1 is for the backslash added below; a path of exactly the bound is still
                // followed.
                if (at.ncDir.size() + name.size() + 1 > browser::kMaxDirText) {
                    Report().Complain(
                        FromNc(at.ncDir + name) + ": skipped: deeper than the NC's paths go",
                        FromNc(at.ncDir + name));
                    out.status = WorstExit(out.status, kExitNcFailed);
                    continue;
                }
                Reached deeper{at.ncDir + name + "\\", at.chosen};
                // Plain components after the first pattern are recorded too: "*\SUB\*.NC" leaves
                // both the matched directory and SUB in `chosen`.
                deeper.chosen.push_back(name);
                next.push_back(std::move(deeper));
            }
        }
        if (!last) reached = std::move(next);
    }
    return out;
}

// Searching bytes is enough: in UTF-8 no byte of a multi-byte character equals an ASCII one.
bool TypedPattern(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace ncferry::cli
