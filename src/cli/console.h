// The tool's start on its platform: the arguments as UTF-8 and the standard streams set up
// the way the rest of the tool expects them.
#pragma once

#include <string>
#include <vector>

namespace ncferry::cli {

// Sets up the console and returns the arguments after the program's name.
std::vector<std::string> PrepareConsole(int argc, char** argv);

}  // namespace ncferry::cli
