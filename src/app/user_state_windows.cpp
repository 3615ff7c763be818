/*
 * Builds the path of a user's file under APPDATA and replaces a file there as a whole. The bytes
 * are written and flushed to a second file in the same folder, which is closed and then moved over
 * the target. `code` holds the first error, and once it is set no later step overwrites it; the
 * second file is then deleted.
 */
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/user_state.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::app {

std::string UserConfigFile(std::string_view name) {
    // The roaming application data, where a user's settings follow them between computers.
    const wchar_t* value = ::_wgetenv(L"APPDATA");
    if (value == nullptr || !std::filesystem::path(value).is_absolute()) return {};
    std::wstring dir(value);
    while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    if (dir.empty()) return {};
    return platform::Narrow(dir) + "\\ncferry\\" + std::string(name);
}

bool ReplaceUserFile(const std::string& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path target(platform::Widen(path));
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing file would
    // pass for a folder without the first test.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + ": not a regular file";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        error = platform::Narrow(target.parent_path().wstring()) + ": " + ec.message();
        return false;
    }
    // A name beside the file that no other writer of it uses: this process's.
    const std::wstring temporary =
        target.wstring() + L".tmp-" + std::to_wstring(::GetCurrentProcessId());
    // Share mode 0 keeps others from opening the file while it is written; CREATE_ALWAYS empties
    // one left by an earlier process with the same ID.
    UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        error = path + ": " + platform::SystemMessage(::GetLastError());
        return false;
    }
    DWORD code = ERROR_SUCCESS;
    for (std::size_t at = 0; code == ERROR_SUCCESS && at < bytes.size();) {
        // WriteFile counts in 32 bits, and a plain cast would turn 4 GiB into 0, so a piece is at
        // most 1 GiB.
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(file.Get(), bytes.data() + at, want, &n, nullptr)) {
            code = ::GetLastError();
        } else if (n == 0) {
            // A success that wrote nothing would repeat forever, so it counts as a failure.
            code = ERROR_WRITE_FAULT;
        } else {
            at += n;
        }
    }
    if (code == ERROR_SUCCESS && !::FlushFileBuffers(file.Get())) code = ::GetLastError();
    // Closed even after an error: the handle shares nothing, so neither the move nor the delete
    // below could work while it is open.
    if (!file.Close() && code == ERROR_SUCCESS) code = ::GetLastError();
    if (code == ERROR_SUCCESS &&
        !::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = ::GetLastError();
    }
    if (code != ERROR_SUCCESS) {
        ::DeleteFileW(temporary.c_str());
        error = path + ": " + platform::SystemMessage(code);
        return false;
    }
    return true;
}

}  // namespace ncferry::app
