/*
 * On POSIX, arguments and paths pass through as plain bytes and the host needs no setup, so
 * StartHost cannot fail.
 */
#include "sim/server/host_start.h"

namespace ncferry::sim {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool StartHost(std::string&) {
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace ncferry::sim
