// Every test program, and the tools it starts, keep their NC locks in the build folder's
// temporary folder rather than in the machine's /run/lock.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

[[maybe_unused]] const bool kLockFolderSet = [] {
    const std::string folder = (std::filesystem::temp_directory_path() / "ncferry-locks").string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return ::setenv("NCFERRY_LOCK_DIR", folder.c_str(), 0) == 0;
}();

}  // namespace
