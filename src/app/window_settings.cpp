/*
 * Turns a text of KEY = VALUE lines into settings that start from their defaults.
 * LoadWindowSettings sorts out what ReadSettingsFile found at the path, gives the text to
 * ParseWindowSettings, and then decides whether the command in it may stay. Problems do not stop
 * the load: they become notes in the result, and a value that was not understood leaves its
 * setting as it was.
 */
#include "app/window_settings.h"

#include <algorithm>
#include <charconv>

#include "fileservice/local_file.h"

namespace ncferry::app {

namespace {

std::string_view Trim(std::string_view s) {
    // "\r" counts as blank, so lines ending in "\r\n" read the same as those ending in "\n".
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// `out` changes only when the word is known, so a bad line keeps the default or an earlier line's
// value. Case matters: "On" is not understood.
bool ParseSwitch(std::string_view v, bool& out) {
    if (v == "on" || v == "yes" || v == "true" || v == "1") {
        out = true;
        return true;
    }
    if (v == "off" || v == "no" || v == "false" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

// Whole seconds from 0 to a day, as the command line's --stall-after takes them.
bool ParseSeconds(std::string_view v, std::int64_t& ms) {
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return false;
    // Checked before the multiplication, which therefore cannot overflow: the largest result is
    // 86400 * 1000 = 86400000 ms.
    if (seconds < 0 || seconds > 86400) return false;
    ms = seconds * 1000;
    return true;
}

}  // namespace

std::string SettingsPathBeside(const std::string& deviceTablePath) {
    const auto slash =
        std::find_if(deviceTablePath.rbegin(), deviceTablePath.rend(), fileservice::IsLocalSeparator);
    if (slash == deviceTablePath.rend()) return kSettingsFileName;
    // base() of the reverse iterator points just past the separator found, so the separator is
    // kept: "shop/IpAddr.dat" gives "shop/ncferry-gui.conf".
    return std::string(deviceTablePath.begin(), slash.base()) + kSettingsFileName;
}

WindowSettings ParseWindowSettings(std::string_view text, std::string_view name) {
    WindowSettings s;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted before any line is skipped, so the number in a note is the one an editor shows.
        ++number;
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        line = Trim(line);
        // A command keeps its "#": it is the rest of the line.
        const bool command = line.starts_with("on-stall") && Trim(line.substr(8)).starts_with('=');
        // "on-stall" is 8 characters, and an "=" must follow it after blanks at most; a longer key
        // such as "on-stall-x" is no command and loses its comment. A line that starts with "#" is
        // not one either.
        if (const auto hash = line.find('#'); hash != std::string_view::npos && !command) {
            line = Trim(line.substr(0, hash));
        }
        if (line.empty()) continue;
        const auto note = [&](const std::string& what) {
            s.notes.push_back(std::string(name) + ":" + std::to_string(number) + ": " + what);
        };
        // The first "=" splits the line, so a command may hold more of them.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            note("expected KEY = VALUE");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "dnc") {
            ok = ParseSwitch(value, s.dnc);
            if (!ok) note("dnc: expected on or off, not \"" + std::string(value) + "\"");
        } else if (key == "stall-after" || key == "idle-after") {
            // The value reaches the setting in milliseconds: "stall-after = 30" stores 30000. When
            // a key is repeated, the last line understood wins.
            ok = ParseSeconds(value, key == "stall-after" ? s.stallAfterMs : s.idleAfterMs);
            if (!ok) {
                note(std::string(key) + ": expected seconds from 0 to 86400, not \"" +
                     std::string(value) + "\"");
            }
        } else if (key == "on-stall") {
            // Taken as it stands, without a note; an empty value takes back a command from an
            // earlier line.
            s.onStall = std::string(value);
        } else {
            note("unknown key \"" + std::string(key) + "\"");
        }
    }
    return s;
}

WindowSettings LoadWindowSettings(const std::string& path) {
    // The file is read once, and the text and `ownerOnly` come from that one result, so the checks
    // below need no second look at the path.
    const SettingsFile file = ReadSettingsFile(path, kMaxSettingsBytes);
    const auto refuse = [&](const std::string& why) {
        WindowSettings s;
        s.notes.push_back(path + ": " + why + "; the defaults apply");
        return s;
    };
    switch (file.outcome) {
        case SettingsFile::Outcome::Missing:
            return {};
        case SettingsFile::Outcome::OpenFailed: {
            WindowSettings s;
            s.notes.push_back(path + ": " + file.error);
            return s;
        }
        case SettingsFile::Outcome::NotRegular:
            return refuse("not a regular file");
        case SettingsFile::Outcome::ReadFailed:
            return refuse(file.error);
        case SettingsFile::Outcome::Read:
            break;
    }
    // The reader gives up to one byte more than the limit, so 65537 bytes are enough to tell a
    // file that is too large without reading the rest.
    if (file.text.size() > kMaxSettingsBytes) return refuse("larger than 64 KiB");
    WindowSettings s = ParseWindowSettings(file.text, path);
    // A command the window runs is taken only from a file that no one else could have put it in.
    if (!s.onStall.empty() && !file.ownerOnly) {
        s.notes.push_back(path +
                          ": on-stall ignored: the file must belong to you (or root) and be "
                          "writable by no one else");
        // Only the command is dropped; the other settings from the same file still apply.
        s.onStall.clear();
    }
    return s;
}

}  // namespace ncferry::app
