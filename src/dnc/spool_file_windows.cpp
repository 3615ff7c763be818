#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "dnc/spool_file.h"
#include "protocol/windows_text.h"

namespace ncferry::dnc {

namespace {

// A name no other file of the folder has yet is found by trying: the process, the time and a
// counter of this process make a clash rare, and CREATE_NEW refuses one.
std::wstring Candidate(std::string_view prefix, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const unsigned long long mix =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
        static_cast<unsigned long long>(now.QuadPart) ^
        (static_cast<unsigned long long>(counter.fetch_add(1) + attempt) << 48);
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring tail;
    unsigned long long rest = mix;
    for (int i = 0; i < 10; ++i) {
        tail += kDigits[rest % 36];
        rest /= 36;
    }
    return platform::Widen(prefix) + tail;
}

}  // namespace

bool WriteSpoolFile(std::string_view prefix, const std::string& bytes, std::string& path,
                    std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return false;
    }
    std::wstring name;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD code = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        name = (folder / Candidate(prefix, attempt)).wstring();
        // Not deleted on close: the run opens it again to send it.
        h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY, nullptr);
        code = h == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = platform::Narrow(name) + ": " + platform::SystemMessage(code);
        return false;
    }
    code = ERROR_SUCCESS;
    for (std::size_t at = 0; code == ERROR_SUCCESS && at < bytes.size();) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(h, bytes.data() + at, want, &n, nullptr)) {
            code = ::GetLastError();
        } else if (n == 0) {
            code = ERROR_WRITE_FAULT;
        } else {
            at += n;
        }
    }
    if (!::CloseHandle(h) && code == ERROR_SUCCESS) code = ::GetLastError();
    if (code != ERROR_SUCCESS) {
        error = platform::Narrow(name) + ": " + platform::SystemMessage(code);
        ::DeleteFileW(name.c_str());
        return false;
    }
    path = platform::Narrow(name);
    return true;
}

void RemoveSpoolFile(const std::string& path) {
    ::DeleteFileW(platform::Widen(path).c_str());
}

}  // namespace ncferry::dnc
