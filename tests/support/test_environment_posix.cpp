// Every test program, and the tools it starts, keep their NC locks, their transfer log and their
// configuration in the build folder's temporary folder rather than in /run/lock and the user's
// home.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

[[maybe_unused]] const bool kLockFolderSet = [] {
    const auto temp = std::filesystem::temp_directory_path();
    const std::string folder = (temp / "ncferry-locks").string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string log = (temp / "ncferry-tests-transfers.jsonl").string();
    // The window keeps the preview's size in the user's configuration.
    const std::string config = (temp / "config").string();
    return ::setenv("NCFERRY_LOCK_DIR", folder.c_str(), 0) == 0 &&
           ::setenv("NCFERRY_LOG", log.c_str(), 0) == 0 &&
           ::setenv("XDG_CONFIG_HOME", config.c_str(), 1) == 0;
}();

}  // namespace
