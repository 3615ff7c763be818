// Remote paths as the user types them (/ or \, with or without the leading one) turned into
// the NC's form: a backslash, then components each ending in a backslash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ncferry::cli {

// All of these take the NC's form of the text (code page 936) and split it on whole
// characters only: the second byte of a character may be a backslash.

// The components of `path`, empty ones (doubled or leading separators) left out.
std::vector<std::string> RemoteComponents(std::string_view path);

struct RemoteName {
    std::string directory;  // "\" or "\A\B\"
    std::string name;       // the last component; empty for the root
};

RemoteName SplitRemote(std::string_view path);

// True when the user's text names a directory by its end ("PRG/", "\").
bool EndsInSeparator(std::string_view path);

}  // namespace ncferry::cli
