// What the window keeps for the operator between its runs (the preview's size), in a small file
// of the user's own: ncferry-gui.state in $XDG_CONFIG_HOME/ncferry (else ~/.config/ncferry), on
// Windows in %APPDATA%\ncferry. Not beside IpAddr.dat, which the window only reads.
//
//   # ncferry-gui's state: what the operator last gave its windows.
//   preview-size = 720 540
//
// It is read tolerantly: a missing, unreadable, oversized or garbled file, or a line not
// understood, gives the defaults; never an error for the operator. It is written whole or not
// at all (a new file beside it, put in its place), and the keys it does not know are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ncferry::app {

inline constexpr const char* kUserStateFileName = "ncferry-gui.state";
// A state file is a few lines; anything larger is not one.
inline constexpr std::size_t kMaxUserStateBytes = 16 * 1024;

class UserState {
  public:
    // The state at `path`; empty when there is none to be had.
    static UserState Load(const std::string& path);
    static UserState Parse(std::string_view text);

    std::optional<std::string> Get(std::string_view key) const;
    // A key is letters, digits and "-"; a value one line. Others are not kept.
    void Set(std::string_view key, std::string_view value);
    // Two whole numbers within [low, high], as "720 540".
    std::optional<std::pair<int, int>> GetPair(std::string_view key, int low, int high) const;
    void SetPair(std::string_view key, int first, int second);

    std::string Text() const;
    // Writes the file anew, making its folder when missing; false with `error`, the old file
    // untouched then.
    bool Save(const std::string& path, std::string& error) const;

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The state file of this user; empty when there is no folder for it (no HOME, no APPDATA).
std::string UserStatePath();

// The system's part (user_state_posix.cpp, user_state_windows.cpp): a file of the user's
// configuration folder for ncferry (empty when there is none), and a file replaced by a new
// one of these bytes, or left as it was.
std::string UserConfigFile(std::string_view name);
bool ReplaceUserFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace ncferry::app
