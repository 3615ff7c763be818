// Who ran an operation, and where.
#pragma once

#include <string>

namespace ncferry::translog {

// Login name of the effective user (the password database, else $USER; on Windows the
// account's name), and this host's name.
std::string CurrentUser();
std::string HostName();

}  // namespace ncferry::translog
