// Names as the NC can hold them, judged before anything is sent, and the * and ? patterns the
// user matches against a listing. All take the NC's form of the text (code page 936) and
// work on whole characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ncferry::cli {

// The 9- and 6-byte fields of a directory entry, each with its terminating zero.
inline constexpr std::size_t kMaxNcNameBytes = 8;
inline constexpr std::size_t kMaxNcExtensionBytes = 5;

// Why the NC cannot hold `name` as a file or directory name; nothing when it can.
std::optional<std::string> NcNameProblem(std::string_view name);

bool HasPattern(std::string_view name);
// Shell-style: * any run of characters, ? one character (a GBK character is one).
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Why a name the NC listed cannot become a local file name here ("..", a slash, a control
// character); nothing when it can. The name is in UTF-8.
std::optional<std::string> LocalNameProblem(std::string_view name);

}  // namespace ncferry::cli
