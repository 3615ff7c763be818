// A new file of the temporary folder holding a stream for a later run to send: the restart
// spool's file. The policy is once (spool_file.cpp); how a new name is found is the system's
// (spool_file_posix.cpp, spool_file_windows.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "protocol/unique_fd.h"

namespace ncferry::dnc {

// Writes `bytes` to a new file of the temporary folder whose name starts with `prefix` and ends
// in characters that make it unique; its path (UTF-8) in `path`. False with `error` when it
// cannot be written: nothing is left behind then.
bool WriteSpoolFile(std::string_view prefix, const std::string& bytes, std::string& path,
                    std::string& error);

// A file of `folder` made new for writing, its name `prefix` and a unique tail, kept when it
// is closed; its path (UTF-8) in `path`, also when it could not be made (with `why`).
UniqueFd CreateSpoolFile(const std::filesystem::path& folder, std::string_view prefix,
                         std::string& path, std::string& why);

}  // namespace ncferry::dnc
