// Appending one record to the transfer log. The policy is here once (log_append.cpp); the
// system's part is in log_file.h.
#pragma once

#include <string>

namespace ncferry::translog {

// Appends `line` (one record and its newline) to the log at `path` in a single write, so lines
// of writers running at once never mix, after a newline of its own when the file ends in a
// line cut short. Makes missing parent folders and the file, private to the user; refuses
// anything that is not a regular file without waiting on it. False with `error` set when
// nothing or not all of the line could be written.
bool AppendLine(const std::string& path, std::string line, std::string& error);

}  // namespace ncferry::translog
