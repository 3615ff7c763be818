// Every test program keeps its temporary files, NC locks, transfer log and settings in the
// build folder rather than in the user's profile. Windows has no TMPDIR: the system's temporary
// folder comes from TMP and TEMP, set here before any test asks for it.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

bool Set(const wchar_t* name, const std::filesystem::path& value, bool replace) {
    if (!replace && ::_wgetenv(name) != nullptr) return true;
    return ::_wputenv_s(name, std::filesystem::path(value).make_preferred().wstring().c_str()) == 0;
}

[[maybe_unused]] const bool kFoldersSet = [] {
    std::error_code ignored;
    const auto temp = std::filesystem::absolute(NCFERRY_BINARY_DIR "/tmp", ignored);
    std::filesystem::create_directories(temp / "ncferry-locks", ignored);
    // Settings: APPDATA where the Windows programs look, XDG_CONFIG_HOME as on Linux.
    return Set(L"TMP", temp, true) && Set(L"TEMP", temp, true) &&
           Set(L"NCFERRY_LOCK_DIR", temp / "ncferry-locks", false) &&
           Set(L"NCFERRY_LOG", temp / "ncferry-tests-transfers.jsonl", false) &&
           Set(L"XDG_CONFIG_HOME", temp / "config", true) &&
           Set(L"APPDATA", temp / "config", true) && Set(L"LOCALAPPDATA", temp / "state", true);
}();

}  // namespace
