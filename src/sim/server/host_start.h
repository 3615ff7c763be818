// What the program needs of its host before it starts serving: its arguments and file names
// in UTF-8, and a console that shows UTF-8 (host_start_posix.cpp, host_start_windows.cpp).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ncferry::sim {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Readies the console and the network; false with `error` when the program cannot run.
bool StartHost(std::string& error);
// std::fopen for a UTF-8 file name.
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace ncferry::sim
