/*
 * Keeps an ordered list of key and value pairs and turns it to and from lines of text. Load bounds
 * the file's size and hands its bytes to Parse, which passes each pair to Set, so pairs from disk
 * and from code meet the same checks. Text writes the list out again, and Save gives that to
 * ReplaceUserFile, the platform's part. To keep keys it does not know, a caller loads the state,
 * changes that object and saves it; a fresh one would drop them.
 */
#include "app/user_state.h"

#include <charconv>

#include "fileservice/local_file.h"

namespace ncferry::app {

namespace {

// Neither "=", "#" nor a blank passes, so a written key cannot be read back as a comment or split
// in the wrong place.
bool IsKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (const char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool IsValue(std::string_view value) {
    for (const char c : value) {
        // Without the cast, a UTF-8 byte such as 0xE6 is negative where char is signed, and would
        // be refused as a control character.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<int> WholeNumber(std::string_view s) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character that is no digit, so "720px" yields 720 with `end`
    // short of the text's end; this refuses it.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

UserState UserState::Load(const std::string& path) {
    if (path.empty()) return {};
    fileservice::LocalFile file;
    if (!file.Open(path) || file.Size() < 0 ||
        static_cast<std::uint64_t>(file.Size()) > kMaxUserStateBytes) {
        return {};
    }
    std::string text(kMaxUserStateBytes + 1, '\0');
    const std::ptrdiff_t n = file.Read(text.data(), text.size());
    // Grown past the bound since it was opened: no state file either.
    if (n < 0 || static_cast<std::size_t>(n) > kMaxUserStateBytes) return {};
    text.resize(static_cast<std::size_t>(n));
    return Parse(text);
}

UserState UserState::Parse(std::string_view text) {
    UserState state;
    if (text.size() > kMaxUserStateBytes) return state;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        // On a last line without a newline `eol` is npos, and npos + 1 wraps to 0: nothing would
        // be removed and the loop would not end.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == '#') continue;
        // The first "=" splits the line, so "a = b=c" gives the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        state.Set(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return state;
}

std::optional<std::string> UserState::Get(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key) return v;
    }
    return std::nullopt;
}

void UserState::Set(std::string_view key, std::string_view value) {
    if (!IsKey(key) || !IsValue(value)) return;
    // A repeated key keeps its first place in the list and takes the latest value.
    for (auto& [k, v] : entries_) {
        if (k == key) {
            v = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

std::optional<std::pair<int, int>> UserState::GetPair(std::string_view key, int low,
                                                      int high) const {
    const auto value = Get(key);
    if (!value) return std::nullopt;
    const std::string_view text = *value;
    const std::size_t space = text.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    const auto first = WholeNumber(text.substr(0, space));
    // For "720 540" the rest is " 540", trimmed to "540"; a third number, as in "720 540 1",
    // leaves "540 1", which WholeNumber refuses.
    const auto second = WholeNumber(Trim(text.substr(space)));
    if (!first || !second || *first < low || *first > high || *second < low || *second > high) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

void UserState::SetPair(std::string_view key, int first, int second) {
    Set(key, std::to_string(first) + " " + std::to_string(second));
}

std::string UserState::Text() const {
    // Parse does not hold comment lines, so a save puts this header in place of those the file
    // had.
    std::string text = "# ncferry-gui's state: what the operator last gave its windows.\n";
    for (const auto& [k, v] : entries_) text += k + " = " + v + "\n";
    return text;
}

bool UserState::Save(const std::string& path, std::string& error) const {
    if (path.empty()) {
        error = "no folder for the window's state (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    return ReplaceUserFile(path, Text(), error);
}

std::string UserStatePath() {
    return UserConfigFile(kUserStateFileName);
}

}  // namespace ncferry::app
