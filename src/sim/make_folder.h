// A folder made on the host, for the per-ID roots (make_folder_posix.cpp,
// make_folder_windows.cpp).
#pragma once

#include <string>

namespace ncferry::sim {

// Makes the folder unless something by that name is there already; false with the system's
// reason in `error`.
bool MakeFolder(const std::string& path, std::string& error);

}  // namespace ncferry::sim
