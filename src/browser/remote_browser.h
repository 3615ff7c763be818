// Browsing the NC's directories: the directory state, the listing buffer and the rows of the
// last listing, with the moves to the root, into a directory and one level up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/dir_entry.h"
#include "browser/directory_state.h"
#include "fileservice/file_service.h"

namespace ncferry::browser {

class RemoteBrowser {
  public:
    explicit RemoteBrowser(fileservice::FileService& service) : service_(service) {}
    RemoteBrowser(const RemoteBrowser&) = delete;
    RemoteBrowser& operator=(const RemoteBrowser&) = delete;

    // Lists DirCommand. On success the rows are replaced; on failure they stay as they were.
    fileservice::ResultCode ListDirectory(std::uint8_t deviceId);
    // Back to the root, then lists it; the root stays even when the listing fails.
    fileservice::ResultCode GoRoot(std::uint8_t deviceId);
    // Into directory `name`, then lists it; a failed listing puts the state back. A path that
    // would pass 255 characters gives 3 and sends nothing.
    fileservice::ResultCode EnterDirectory(std::uint8_t deviceId, std::string_view name);
    // One level up; the cut stands even when the listing fails. At the root nothing is sent
    // and nothing returned.
    std::optional<fileservice::ResultCode> GoUp(std::uint8_t deviceId);

    const std::vector<DirEntry>& Rows() const { return rows_; }
    DirectoryState& State() { return state_; }
    const DirectoryState& State() const { return state_; }

  private:
    fileservice::FileService& service_;
    DirectoryState state_;
    std::vector<std::uint8_t> listing_;  // ListingBuffer, as long as the listing
    std::vector<DirEntry> rows_;
};

}  // namespace ncferry::browser
