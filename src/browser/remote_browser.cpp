#include "browser/remote_browser.h"

#include <algorithm>

namespace ncferry::browser {

using fileservice::ResultCode;

ResultCode RemoteBrowser::ListDirectory(std::uint8_t deviceId) {
    std::uint32_t total = 0;
    const ResultCode code =
        service_.ReadBlocks(deviceId, state_.DirCommand(), listing_, kMaxListingBytes, total);
    if (code != protocol::result::kOk) return code;
    // The rows follow the header's TotalSize, but never reach into bytes this listing did not
    // bring.
    rows_ = ParseListing(std::span<const std::uint8_t>(listing_).first(
        std::min<std::size_t>(total, listing_.size())));
    // A large listing's buffer is not kept for the rest of the run.
    listing_.clear();
    listing_.shrink_to_fit();
    return code;
}

ResultCode RemoteBrowser::GoRoot(std::uint8_t deviceId) {
    state_.ResetToRoot();
    return ListDirectory(deviceId);
}

ResultCode RemoteBrowser::EnterDirectory(std::uint8_t deviceId, std::string_view name) {
    const DirectoryState saved = state_;
    if (!state_.Enter(name)) return protocol::result::kRequestTooLong;
    const ResultCode code = ListDirectory(deviceId);
    if (code != protocol::result::kOk) state_ = saved;
    return code;
}

std::optional<ResultCode> RemoteBrowser::GoUp(std::uint8_t deviceId) {
    std::optional<ResultCode> code;
    if (!state_.CommandIsRoot()) {
        state_.CommandUp();
        code = ListDirectory(deviceId);
    }
    state_.PathUp();
    return code;
}

}  // namespace ncferry::browser
