// A fresh, uniquely named folder for one test, made the way the platform makes one.
#pragma once

#include <string>

namespace ncferry::testing {

// `pattern` ends in XXXXXX, which becomes a unique suffix (as mkdtemp does). Returns the folder
// made, or an empty string when none could be.
std::string MakeTempFolder(std::string pattern);

}  // namespace ncferry::testing
