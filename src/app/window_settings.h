// The window's own settings file, ncferry-gui.conf beside the device table (IpAddr.dat): what a
// shop sets once for its workstation and the window has no control for. The operator edits it;
// the window only reads it, at start.
//
//   # comments and blank lines are skipped
//   dnc = on              # show the DNC and diagnostics buttons (off)
//   stall-after = 30      # "NC silent" alarm after this many seconds without a reply (30; 0 off)
//   idle-after = 0        # "NC not taking blocks" alarm after this many seconds (0: off)
//   on-stall = page-someone --machine "$NCFERRY_MACHINE"
//                         # run through /bin/sh when an alarm is raised or clears; the rest of
//                         # the line is the command ("#" included). Taken only from a file of
//                         # this user's (or root's) that no one else may write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ncferry::app {

inline constexpr const char* kSettingsFileName = "ncferry-gui.conf";
// A settings file is a few lines; anything larger is not one.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

struct WindowSettings {
    bool dnc = false;
    std::int64_t stallAfterMs = 30'000;
    std::int64_t idleAfterMs = 0;
    std::string onStall;  // empty: none
    // "ncferry-gui.conf:3: ..." for each line that was not understood, or a problem with the
    // whole file; the lines understood still count.
    std::vector<std::string> notes;
};

// The settings file beside `deviceTablePath`.
std::string SettingsPathBeside(const std::string& deviceTablePath);

// The settings of `text`; `name` goes in front of the notes.
WindowSettings ParseWindowSettings(std::string_view text,
                                   std::string_view name = kSettingsFileName);

// The settings file at `path`; a missing file gives the defaults without a note. Anything that
// is not a regular file, or is larger than kMaxSettingsBytes, is refused without waiting on it.
WindowSettings LoadWindowSettings(const std::string& path);

// The platform's part of the load (window_settings_posix.cpp, window_settings_windows.cpp):
// what stands at the path, at most `maxBytes` + 1 bytes of it, and whether anyone but this
// user (or the system's administrator) could have written it. The policy is in
// LoadWindowSettings.
struct SettingsFile {
    enum class Outcome { Read, Missing, OpenFailed, NotRegular, ReadFailed };
    Outcome outcome = Outcome::Missing;
    std::string text;
    std::string error;       // the system's text for OpenFailed and ReadFailed
    bool ownerOnly = false;  // owned by this user or the administrator, writable by no one else
};
SettingsFile ReadSettingsFile(const std::string& path, std::size_t maxBytes);

}  // namespace ncferry::app
