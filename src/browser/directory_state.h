// The current remote directory: the listing command, the path, and the file row last clicked.
// Owned by whoever shows the directory (the window, or one run of the tool).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "browser/dir_entry.h"

namespace ncferry::browser {

// DirCommand and RemotePath live in 256-byte texts.
inline constexpr std::size_t kMaxDirText = 255;
inline constexpr std::string_view kRootPath = "\\";
inline constexpr std::string_view kRootDirCommand = "%DirList%%\\";

class DirectoryState {
  public:
    DirectoryState() { ResetToRoot(); }

    // "%DirList%%\" and "\".
    void ResetToRoot();
    // Appends `name` and a backslash to both texts. Refused (false, nothing changed) when
    // either would pass 255 characters, or the name ends inside a two-byte character.
    bool Enter(std::string_view name);
    // Sets both texts to the directory `path` ("\" or "\A\B\") as it stands, byte for byte:
    // a path joined from listed names keeps its separators even where a name ends in a byte
    // that could begin a two-byte character. False (nothing changed) past 255 characters or
    // for a text that is no directory path.
    bool SetPath(std::string_view path);
    // One level up: each text is cut at its last backslash, then behind the new last one.
    // A text already at the root stays as it is.
    bool CommandIsRoot() const;
    bool PathIsRoot() const { return path_ == kRootPath; }
    void CommandUp();
    void PathUp();

    // The row's File text when it is a file (attribute 32), else empty.
    void Select(const DirEntry* row);
    void ClearSelection() { selected_.clear(); }

    const std::string& DirCommand() const { return command_; }
    const std::string& RemotePath() const { return path_; }
    const std::string& SelectedFileName() const { return selected_; }

  private:
    std::string command_;
    std::string path_;
    std::string selected_;
};

}  // namespace ncferry::browser
