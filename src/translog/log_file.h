// The system's part of appending to the transfer log (transfer_log_posix.cpp,
// transfer_log_windows.cpp): where the files and folders are made and how the file is opened.
#pragma once

#include <string>

#include "protocol/unique_fd.h"

namespace ncferry::translog {

// Makes the missing folders of the log's path, private to the user as the log is; false with
// `error` ("FOLDER: why") when one cannot be made.
bool MakeLogFolders(const std::string& path, std::string& error);
// The log opened for appending, made when missing; invalid with `error` ("PATH: why", or
// "PATH: not a regular file") when it cannot be or is anything but a regular file, which is
// refused without waiting on it. `readable` when its last byte may be read too.
UniqueFd OpenLogFile(const std::string& path, bool& readable, std::string& error);
// The file's last byte; false when it is empty or cannot be read.
bool LastLogByte(int fd, char& last);

}  // namespace ncferry::translog
