#include <fcntl.h>
#include <windows.h>

#include <atomic>

#include "dnc/spool_file.h"
#include "protocol/unique_handle.h"
#include "protocol/windows_text.h"

namespace ncferry::dnc {

namespace {

// A name no other file of the folder has yet is found by trying: the process, the time and a
// counter of this process make a clash rare, and CREATE_NEW refuses one.
std::wstring Candidate(std::string_view prefix, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    // The counter lands in the top 16 bits, so two calls within one tick normally start from
    // different values.
    const unsigned long long mix =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
        static_cast<unsigned long long>(now.QuadPart) ^
        (static_cast<unsigned long long>(counter.fetch_add(1) + attempt) << 48);
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring tail;
    unsigned long long rest = mix;
    // Ten base-36 digits, lowest first: 71 gives z (71 % 36 = 35), then 1, then zeros.
    for (int i = 0; i < 10; ++i) {
        tail += kDigits[rest % 36];
        rest /= 36;
    }
    return platform::Widen(prefix) + tail;
}

}  // namespace

UniqueFd CreateSpoolFile(const std::filesystem::path& folder, std::string_view prefix,
                         std::string& path, std::string& why) {
    std::wstring name;
    UniqueHandle h;
    DWORD code = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        name = (folder / Candidate(prefix, attempt)).wstring();
        // Not deleted on close: the run opens it again to send it.
        h.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr));
        code = h.Valid() ? ERROR_SUCCESS : ::GetLastError();
    }
    path = platform::Narrow(name);
    UniqueFd fd = DescriptorOf(std::move(h), _O_WRONLY | _O_BINARY);
    if (code == ERROR_SUCCESS && !fd.Valid()) {
        code = ERROR_TOO_MANY_OPEN_FILES;
        ::DeleteFileW(name.c_str());
    }
    if (!fd.Valid()) why = platform::SystemMessage(code);
    return fd;
}

}  // namespace ncferry::dnc
