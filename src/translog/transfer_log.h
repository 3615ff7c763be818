// The transfer log: one JSON record a line for every operation that moves or changes NC files,
// appended by the CLI and the window, read back by `ncferry log` (log_reader.h).
#pragma once

#include <string>

#include "translog/record.h"

namespace ncferry::translog {

// Appends FormatRecord(record) and a newline in a single write(), so lines of writers running at
// once never mix. Creates missing parent folders (0700) and the file (0600; on Windows both
// take the permissions of the folder above). Follows symlinks
// but refuses anything that is not a regular file without waiting on it. False with `error`
// set when nothing or not all of the line could be written.
bool AppendRecord(const std::string& path, const Record& record, std::string& error);

}  // namespace ncferry::translog
