// A new file of the temporary folder holding a stream for a later run to send; the system's
// part of the restart spool (spool_file_posix.cpp, spool_file_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace ncferry::dnc {

// Writes `bytes` to a new file of the temporary folder whose name starts with `prefix` and ends
// in characters that make it unique; its path (UTF-8) in `path`. False with `error` when it
// cannot be written: nothing is left behind then.
bool WriteSpoolFile(std::string_view prefix, const std::string& bytes, std::string& path,
                    std::string& error);
// Removes a spool file once it has served (or was never sent); a file already gone is no
// failure.
void RemoveSpoolFile(const std::string& path);

}  // namespace ncferry::dnc
