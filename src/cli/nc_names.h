// Names as the NC can hold them, judged before anything is sent, and the * and ? patterns the
// user matches against a listing. All take the NC's form of the text (code page 936) and
// work on whole characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ncferry::cli {

// The name and extension fields of a directory entry: each holds its text up to its first zero
// byte, so a text may fill its field.
inline constexpr std::size_t kMaxNcNameBytes = 9;
inline constexpr std::size_t kMaxNcExtensionBytes = 6;

// Why the NC cannot hold `name`; nothing when it can. Whatever a listing can show is taken
// (spaces included, so a restore sends back what a backup brought); refused are only names no
// listing can show (longer than the fields, a directory's longer than its name field) and
// what the protocol cannot carry (separators, zero bytes, bytes the code page lacks) or the
// tool reads as a pattern (* and ?).
std::optional<std::string> NcNameProblem(std::string_view name, bool directory = false);

bool HasPattern(std::string_view name);
// Shell-style: * any run of characters, ? one character (a GBK character is one).
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Why a name the NC listed cannot become a local file name here ("..", a slash, a control
// character); nothing when it can. The name is in UTF-8.
std::optional<std::string> LocalNameProblem(std::string_view name);

}  // namespace ncferry::cli
