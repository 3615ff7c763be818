// The command texts of the remote file service; case-sensitive, sent exactly as written.
#pragma once

#include <string_view>

namespace ncferry::fileservice {

inline constexpr std::string_view kDirListCommand = "%DirList%%";  // followed by the path
inline constexpr std::string_view kDeleteFileCommand = "%DeleteFile%";
inline constexpr std::string_view kCreateDirCommand = "%CreateDir%";
inline constexpr std::string_view kDeleteDirCommand = "%DeleteDir%";
inline constexpr std::string_view kSearchIdCommand = "%SearchId";
inline constexpr std::string_view kSystemInfoStateCommand = "%SystemInfoState";
inline constexpr std::string_view kNetDncRunCommand = "%NetDNCRun";

}  // namespace ncferry::fileservice
